#include "settings/settings.hpp"

#include <mutex>
#include <optional>

#include "host/file_replace.hpp"
#include "host/regular_file.hpp"
#include "settings/percentage.hpp"
#include "settings/profiles.hpp"
#include "text/json_writer.hpp"

namespace ffb {

Json settings_members(const State& state) {
    Json members = Json::object();
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        members[std::string(key.name)] = (state.*key.cell).value();
    for (const SliderKey& key : SLIDER_KEYS)
        members[std::string(key.name)] = (state.*key.cell).load();
    return members;
}

void apply_settings_members(State& state, const Json& object) {
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS) {
        if (const auto member = object.find(key.name); member != object.end())
            (state.*key.cell).store(*member);
    }
    for (const SliderKey& key : SLIDER_KEYS) {
        const auto member = object.find(key.name);
        if (member == object.end())
            continue;
        // A percentage the conversion refuses keeps the value the key already held.
        if (const std::optional<int> pct = percentage_from_json(*member))
            (state.*key.cell).store(*pct);
    }
    recompute_coefficients(state);
}

Json config_snapshot(const State& state) {
    SavedProfiles saved = saved_profiles(state);
    Json snapshot = std::move(saved.general);
    // After the 18, and only while a choice is made, so a file without one stays as it was.
    if (const std::optional<WheelIdentity> wheel = state.wheel.load())
        snapshot["wheel"] = wheel_identity_json(*wheel);
    // Likewise only while a profile exists.
    if (!saved.profiles.empty())
        snapshot["profiles"] = std::move(saved.profiles);
    return snapshot;
}

std::string config_file_text(const Json& snapshot, std::string_view line_end) {
    return write_json_indented(snapshot, line_end);
}

void apply_config(State& state, const Json& document) {
    if (!document.is_object())
        return;
    apply_settings_members(state, document);
    if (const auto member = document.find("wheel"); member != document.end())
        state.wheel.store(wheel_choice_from_json(*member));
    if (const auto member = document.find("profiles"); member != document.end())
        load_profiles(state, *member);
}

void load_config(State& state, const std::filesystem::path& config_path) {
    // A folder, a pipe or a device in the file's place counts as no file.
    const std::optional<std::string> text = read_regular_file(config_path, MAX_SETTINGS_SIZE);
    if (!text)
        return;
    // nlohmann would skip a byte-order mark; the file is read as plain text, where one is a
    // fault before the opening brace.
    if (text->starts_with("\xEF\xBB\xBF"))
        return;
    bool too_deep = false;
    const auto within_depth = [&too_deep](int depth, Json::parse_event_t, Json&) {
        too_deep = too_deep || depth > MAX_SETTINGS_DEPTH;
        return !too_deep;  // nothing more is kept once the document is refused
    };
    const Json document = Json::parse(*text, within_depth, /*allow_exceptions=*/false);
    if (too_deep || document.is_discarded())
        return;
    apply_config(state, document);
}

bool save_config(const State& state, const std::filesystem::path& config_path) {
    static std::mutex saving;
    std::lock_guard lock(saving);
    return replace_file(config_path, config_file_text(config_snapshot(state), TEXT_LINE_END));
}

}  // namespace ffb
