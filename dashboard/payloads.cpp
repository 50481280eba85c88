/*
 * Builds the JSON replies for the live values, the settings and the wheels from the program's
 * records. The live and settings payloads walk the compile-time key tables, so a key added to a
 * table reaches the page without a change here. Live cells are loaded one by one, so a payload is
 * no single snapshot of State, while the wheels payload works from one loaded report.
 */
#include "dashboard/payloads.hpp"

#include <algorithm>
#include <string>

#include "settings/wheel_choice.hpp"

namespace ffb {

namespace {

Json captions(const auto& table) {
    Json object = Json::object();
    for (const Caption& caption : table)
        object[std::string(caption.key)] = caption.label;
    return object;
}

}  // namespace

Json DashboardField::read(const State& state) const {
    // The generic lambda is instantiated for the cell's own type, so the JSON type follows from
    // what load() returns. `live` must not be null; DASHBOARD_FIELDS fills it for each entry.
    return with_live_cell(state, *live, [](const auto& cell) { return Json(cell.load()); });
}

// The page polls this many times a second. The registry names each field once, so the members
// go in as they come, without the search for one of the same name that operator[] makes.
Json get_state_payload(const State& state) {
    Json payload = Json::object();
    // The members are reached as the sequence that stores them, since emplace_back looks for no
    // earlier key: a repeated one would be sent twice.
    Json::object_t& members = payload.get_ref<Json::object_t&>();
    members.reserve(std::size(DASHBOARD_FIELDS));
    for (const DashboardField& field : DASHBOARD_FIELDS)
        members.emplace_back(std::string(field.key), field.read(state));
    return payload;
}

Json get_config_payload(const State& state, const Settings& settings) {
    Json toggles = Json::object();
    Json toggles_on = Json::object();
    // The master switch lives in State, not in the settings. One load fills both objects, so they
    // cannot disagree if it changes meanwhile.
    toggles["enabled"] = toggles_on["enabled"] = state.enabled.load();
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS) {
        toggles[std::string(key.name)] = (settings.*key.member).value();
        toggles_on[std::string(key.name)] = (settings.*key.member).on();
    }

    Json intensities = Json::object();
    for (const SliderKey& key : EVENT_INTENSITY_KEYS)
        intensities[std::string(key.name)] = settings.*key.member;

    Json payload = Json::object();
    payload["toggles"] = std::move(toggles);
    payload["toggle_labels"] = captions(TOGGLE_LABELS);
    payload["event_intensities"] = std::move(intensities);
    payload["event_intensity_labels"] = captions(EVENT_INTENSITY_LABELS);
    payload["peso_pct"] = settings.peso_pct;
    payload["retorno_pct"] = settings.retorno_pct;
    payload["profile"] = settings.profile ? Json(*settings.profile) : Json(nullptr);
    payload["toggles_on"] = std::move(toggles_on);
    return payload;
}

Json get_wheels_payload(const ProgramStatus& status, const Settings& settings) {
    const WheelReport report = status.wheel_state.load();
    const std::optional<WheelIdentity>& choice = settings.wheel;
    // In any other status report.current is not sent, whatever it holds.
    const bool has_current =
        report.status == WheelStatus::in_use || report.status == WheelStatus::lost;
    Json wheels = Json::array();
    for (const WheelIdentity& wheel : report.wheels)
        wheels.push_back(wheel_identity_json(wheel));

    Json payload = Json::object();
    payload["status"] = wheel_status_name(report.status);
    payload["current"] = has_current ? wheel_identity_json(report.current) : Json(nullptr);
    payload["wheels"] = std::move(wheels);
    payload["choice"] = choice ? wheel_identity_json(*choice) : Json(nullptr);
    // Where the choice and the wheel in use stand in `wheels`, so the page matches nothing.
    const auto index = [](std::optional<std::size_t> at) { return at ? Json(*at) : Json(nullptr); };
    // Both places count from 0 in report.wheels, which `wheels` copies in the same order, so an
    // index found here fits the array sent.
    payload["chosen"] = index(find_listed_wheel(report.wheels, choice));
    std::optional<std::size_t> in_use;
    // A lost wheel is still sent as `current` but gets no place here. With wheels A, B and C
    // listed and B in use, found - begin is 1; a wheel in use that is not listed leaves null.
    if (report.status == WheelStatus::in_use) {
        const auto found = std::find(report.wheels.begin(), report.wheels.end(), report.current);
        if (found != report.wheels.end())
            in_use = static_cast<std::size_t>(found - report.wheels.begin());
    }
    payload["in_use"] = index(in_use);
    return payload;
}

}  // namespace ffb
