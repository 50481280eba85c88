/*
 * Builds one JSON object that describes the settings for the page, from the constant key
 * registries. Small helpers turn a registry entry into a row, and build_table gathers the rows
 * into four lists in registry order. The result is built on the first call and shared by reference
 * afterwards, so callers must treat it as fixed for the life of the program.
 */
#include "dashboard/settings_table.hpp"

#include <string>

#include "settings/setting_keys.hpp"
#include "settings/wheel_kinds.hpp"
#include "state/state.hpp"

namespace ffb {

namespace {

// The members shared by every kind of row. `start` is a Json so that one helper serves a switch's
// true or false, a slider's number and the null of a row that has no start value.
Json row(std::string_view key, std::string_view kind, std::string_view label, std::string_view hint,
         Json start) {
    Json object = Json::object();
    object["key"] = std::string(key);
    object["kind"] = std::string(kind);
    object["label"] = std::string(label);
    object["hint"] = std::string(hint);
    object["start"] = std::move(start);
    return object;
}

Json slider_row(std::string_view key, std::string_view label, std::string_view hint,
                std::string_view unit, int start, int min, int max) {
    Json object = row(key, "slider", label, hint, start);
    object["unit"] = std::string(unit);
    object["min"] = min;
    object["max"] = max;
    return object;
}

// Takes any range of SliderKey, so the mapped sliders and the event intensities share one row
// format.
Json sliders(const auto& keys) {
    Json list = Json::array();
    for (const SliderKey& key : keys)
        list.push_back(
            slider_row(key.name, key.label, key.hint, key.unit, key.start, key.min, key.max));
    return list;
}

Json build_table() {
    Json switches = Json::array();
    switches.push_back(row("enabled", "switch", MASTER_SWITCH_LABEL, MASTER_SWITCH_HINT, true));
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        switches.push_back(row(key.name, "switch", key.label, key.hint, key.start));

    Json wheel = Json::array();
    for (const WheelResponseKey& key : WHEEL_RESPONSE_KEYS)
        wheel.push_back(
            slider_row(key.name, key.label, key.hint, key.unit, key.start, key.min, key.max));
    Json rate = row(TICK_RATE_KEY.name, "choice", TICK_RATE_KEY.label, TICK_RATE_KEY.hint,
                    TICK_RATE_KEY.start);
    rate["unit"] = std::string(TICK_RATE_KEY.unit);
    rate["choices"] = Json(TICK_RATE_KEY.choices);
    wheel.push_back(std::move(rate));
    wheel.push_back(row(WHEEL_BUTTON_TEXT.name, "button", WHEEL_BUTTON_TEXT.label,
                        WHEEL_BUTTON_TEXT.hint, nullptr));
    Json kind =
        row(WHEEL_KIND_TEXT.name, "preset", WHEEL_KIND_TEXT.label, WHEEL_KIND_TEXT.hint, nullptr);
    Json kinds = Json::array();
    // Each choice carries a full set of starting values under the same names as the wheel's own
    // rows, which lets a reader copy them across by key.
    for (const WheelKind& preset : WHEEL_KINDS) {
        Json entry = Json::object();
        entry["key"] = std::string(preset.key);
        entry["label"] = std::string(preset.label);
        // The member pointer in the key picks the field of the preset, so a new wheel response key
        // appears here without another line.
        for (const WheelResponseKey& key : WHEEL_RESPONSE_KEYS)
            entry[std::string(key.name)] = preset.response.*key.member;
        entry[std::string(TICK_RATE_KEY.name)] = preset.tick_rate;
        kinds.push_back(std::move(entry));
    }
    kind["choices"] = std::move(kinds);
    wheel.push_back(std::move(kind));

    Json table = Json::object();
    table["switches"] = std::move(switches);
    table["sliders"] = sliders(MAPPED_SLIDER_KEYS);
    table["events"] = sliders(EVENT_INTENSITY_KEYS);
    table["wheel"] = std::move(wheel);
    return table;
}

}  // namespace

// The language runs the initialisation of a local static once even when several threads arrive
// together; the others wait for it to finish.
const Json& settings_table_payload() {
    // Made of constants alone: built once, read by any request thread.
    static const Json table = build_table();
    return table;
}

}  // namespace ffb
