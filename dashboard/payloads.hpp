#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "settings/settings.hpp"
#include "state/program_status.hpp"
#include "state/state.hpp"

namespace ffb {

struct Caption {
    std::string_view key;
    std::string_view label;
};

// The switches that POST /toggle accepts, in order, with their captions: the master switch,
// then the effect switches of the settings registry (settings/setting_keys.hpp).
inline constexpr auto TOGGLE_LABELS = [] {
    std::array<Caption, 1 + EFFECT_SWITCH_KEYS.size()> labels{};
    labels[0] = {"enabled", MASTER_SWITCH_LABEL};
    for (std::size_t i = 0; i < EFFECT_SWITCH_KEYS.size(); ++i)
        labels[i + 1] = {EFFECT_SWITCH_KEYS[i].name, EFFECT_SWITCH_KEYS[i].label};
    return labels;
}();

inline constexpr auto TOGGLE_KEYS = [] {
    std::array<std::string_view, TOGGLE_LABELS.size()> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = TOGGLE_LABELS[i].key;
    return keys;
}();

// The captions of the event intensities, in the order of EVENT_INTENSITY_KEYS.
inline constexpr auto EVENT_INTENSITY_LABELS = [] {
    std::array<Caption, EVENT_INTENSITY_KEYS.size()> labels{};
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i] = {EVENT_INTENSITY_KEYS[i].name, EVENT_INTENSITY_KEYS[i].label};
    return labels;
}();

// One entry of DASHBOARD_FIELDS: a live key that GET /state returns.
struct DashboardField {
    std::string_view key;
    const LiveKey* live = nullptr;

    // The key's current value, with its JSON type.
    Json read(const State& state) const;
};

// The live values that GET /state returns, in the registry's order (state/state.hpp).
inline constexpr auto DASHBOARD_FIELDS = [] {
    constexpr auto shown = [](const LiveKey& key) { return key.shown; };
    return select_entries<count_selected(LIVE_KEYS, shown)>(
        LIVE_KEYS, shown, [](const LiveKey& key) {
            return DashboardField{key.name, &key};
        });
}();

// GET /state: each of DASHBOARD_FIELDS read one after the other.
Json get_state_payload(const State& state);

// GET /config and the replies of POST /toggle and /set_slider: the master switch from the
// record, everything else from the settings in force; after the six members, `profile`: whose
// values they are (the vehicle's profile, or null for the general values), which the page
// names again in its changes; then `toggles_on`: each switch's truth as a boolean (a value of
// another type from a hand-edited file counts as switch_truth says), which the page shows.
Json get_config_payload(const State& state, const Settings& settings);

// GET /wheels and the reply of POST /wheel: the force-feedback worker's `status`, the wheel in
// use or last lost as `current` (null otherwise), the qualifying `wheels` by name and GUID, and
// the player's `choice` (null for the first wheel), then the places in `wheels` of the wheel the
// choice names (`chosen`, find_listed_wheel) and of the wheel in use (`in_use`), each null for
// none.
Json get_wheels_payload(const ProgramStatus& status, const Settings& settings);

}  // namespace ffb
