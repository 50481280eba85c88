#include "settings/settings_file.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "host/file_replace.hpp"
#include "host/regular_file.hpp"
#include "settings/percentage.hpp"
#include "settings/wheel_choice.hpp"
#include "text/json_writer.hpp"
#include "text/plain_text.hpp"

namespace ffb {

namespace {

SettingValues general_values_from_json(const Json& object) {
    SettingValues values;
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS) {
        if (const Json* member = member_of(object, key.name))
            values.*key.member = SwitchValue(*member);
    }
    for (const SliderKey& key : SLIDER_KEYS) {
        // A percentage the conversion refuses keeps the start value.
        if (const Json* member = member_of(object, key.name)) {
            if (const std::optional<int> value = setting_from_json(key, *member))
                values.*key.member = *value;
        }
    }
    return values;
}

std::vector<VehicleProfile> profiles_from_json(const Json& member) {
    std::vector<VehicleProfile> profiles;
    for (const auto& [key, value] : member.items()) {
        if (profiles.size() == MAX_PROFILES)
            break;
        std::string name = profile_name(key);
        const bool taken = std::any_of(profiles.begin(), profiles.end(),
                                       [&name](const VehicleProfile& p) { return p.name == name; });
        if (!value.is_object() || name.empty() || character_count(name) > MAX_PROFILE_NAME ||
            taken) {
            continue;
        }
        profiles.push_back({std::move(name), profile_values_from_json(value)});
    }
    return profiles;
}

std::optional<Json> config_json_from_text(std::string_view text) {
    // nlohmann would skip a byte-order mark; the file is read as plain text, where one is a
    // fault before the opening brace.
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    bool too_deep = false;
    const auto within_depth = [&too_deep](int depth, Json::parse_event_t, Json&) {
        too_deep = too_deep || depth > MAX_SETTINGS_DEPTH;
        return !too_deep;  // nothing more is kept once the document is refused
    };
    Json document = Json::parse(text, within_depth, /*allow_exceptions=*/false);
    if (too_deep || document.is_discarded() || !document.is_object())
        return std::nullopt;
    return document;
}

// Whether `written` holds every value of `held`: each member of an object, at any depth, under
// the same name with the same value. A member the file lacks takes its start value, which loses
// nothing, so an empty object is held by anything.
bool holds(const Json* written, const Json& held) {
    if (held.is_object() && held.empty())
        return true;
    if (!written)
        return held.is_null();
    if (!held.is_object())
        return *written == held;
    if (!written->is_object())
        return false;
    for (const auto& [name, value] : held.items()) {
        if (!holds(member_of(*written, name), value))
            return false;
    }
    return true;
}

// The same for a profile's values, whose percentages go through the shared conversion as the
// general ones do: that conversion changes them by design.
bool holds_profile(const Json* written, const Json& held) {
    if (!held.is_object())
        return false;  // not a profile: dropped
    for (const auto& [name, value] : held.items()) {
        if (!find_slider(name) && !holds(written ? member_of(*written, name) : nullptr, value))
            return false;
    }
    return written != nullptr;
}

// Whether the settings written from `snapshot` lose anything that `config` held, beyond what
// the loading rules of the general values do by design: a percentage converted or refused, and
// the master switch, which is never kept.
bool loses_anything(const Json& config, const Json& snapshot) {
    for (const auto& [name, value] : config.items()) {
        if (name == "enabled" || find_slider(name))
            continue;
        const Json* written = member_of(snapshot, name);
        if (name != "profiles" || !value.is_object()) {
            if (!holds(written, value))
                return true;
            continue;
        }
        for (const auto& [profile, values] : value.items()) {
            if (!holds_profile(written ? member_of(*written, profile) : nullptr, values))
                return true;
        }
    }
    return false;
}

}  // namespace

Json setting_values_json(const SettingValues& values) {
    Json members = Json::object();
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        members[std::string(key.name)] = (values.*key.member).value();
    for (const SliderKey& key : SLIDER_KEYS)
        members[std::string(key.name)] = values.*key.member;
    return members;
}

SettingValues profile_values_from_json(const Json& value) {
    SettingValues values;
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS) {
        const Json* member = member_of(value, key.name);
        values.*key.member = member && member->is_boolean() ? member->get<bool>() : key.start;
    }
    for (const SliderKey& key : SLIDER_KEYS) {
        const Json* member = member_of(value, key.name);
        const std::optional<int> setting = member ? setting_from_json(key, *member) : std::nullopt;
        values.*key.member = setting.value_or(key.start);
    }
    return values;
}

Json config_snapshot(const SettingsDocument& document) {
    Json snapshot = setting_values_json(document.general);
    // After the 18, and only while a choice is made, so a file without one stays as it was.
    if (document.wheel)
        snapshot["wheel"] = wheel_identity_json(*document.wheel);
    // Likewise only while a profile exists.
    if (!document.profiles.empty()) {
        Json profiles = Json::object();
        for (const VehicleProfile& profile : document.profiles)
            profiles[profile.name] = setting_values_json(profile.values);
        snapshot["profiles"] = std::move(profiles);
    }
    // Likewise only while a wheel has settings other than the start values.
    if (Json wheels = wheel_settings_map_json(document.wheel_settings); !wheels.empty())
        snapshot["wheel_settings"] = std::move(wheels);
    return snapshot;
}

SettingsDocument document_from_config(const Json& config) {
    SettingsDocument document;
    if (!config.is_object())
        return document;
    document.general = general_values_from_json(config);
    if (const Json* wheel = member_of(config, "wheel"))
        document.wheel = wheel_choice_from_json(*wheel);
    if (const Json* profiles = member_of(config, "profiles"); profiles && profiles->is_object())
        document.profiles = profiles_from_json(*profiles);
    if (const Json* wheels = member_of(config, "wheel_settings"))
        document.wheel_settings = wheel_settings_map_from_json(*wheels);
    return document;
}

std::string config_file_text(const Json& snapshot, std::string_view line_end) {
    return write_json_indented(snapshot, line_end);
}

std::string kept_file_notice(std::string_view kept_as) {
    return "config.json ilegivel: guardado como " + std::string(kept_as);
}

SettingsDocument ConfigFile::load() {
    // The player may keep the file elsewhere and link it here.
    const std::optional<std::string> text = read_file(path_, MAX_SETTINGS_SIZE, Links::follow);
    const std::optional<Json> config = text ? config_json_from_text(*text) : std::nullopt;
    SettingsDocument document = config ? document_from_config(*config) : SettingsDocument{};
    // A folder, a pipe or a device holds no settings of the player's: as good as no file. A
    // file that reads but holds something its settings cannot carry (a hand-edited member of
    // the wrong shape, a value beyond its range) is kept as one that cannot be read is.
    std::error_code ignored;
    std::lock_guard lock(saving_);
    unreadable_ = config ? loses_anything(*config, config_snapshot(document))
                         : std::filesystem::is_regular_file(path_, ignored);
    return document;
}

SettingsSaved ConfigFile::save(const SettingsStore& settings) {
    std::lock_guard lock(saving_);
    SettingsSaved saved;
    if (unreadable_) {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path_, error))) {
            // Gone meanwhile (the player took it away): nothing left to keep.
            unreadable_ = false;
        } else {
            constexpr int MAX_KEPT = 1000;
            for (int number = 1; number <= MAX_KEPT && unreadable_; ++number) {
                std::filesystem::path kept = path_;
                kept += number == 1 ? ".ilegivel" : ".ilegivel." + std::to_string(number);
                if (move_without_replacing(path_, kept)) {
                    unreadable_ = false;
                    saved.kept_as = kept.filename().string();
                    notice_.store(kept_file_notice(saved.kept_as));
                } else if (!std::filesystem::exists(std::filesystem::symlink_status(kept, error))) {
                    // Not a name taken, but a move the system refused.
                    break;
                }
            }
            if (unreadable_)
                return saved;
        }
    }
    saved.written =
        replace_file(path_, config_file_text(config_snapshot(settings.document()), TEXT_LINE_END));
    return saved;
}

}  // namespace ffb
