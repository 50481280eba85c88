#include "settings/settings_store.hpp"

#include <algorithm>
#include <utility>

#include "text/plain_text.hpp"

namespace ffb {

namespace {

VehicleProfile* find_profile(std::vector<VehicleProfile>& profiles, std::string_view name) {
    const auto found = std::find_if(profiles.begin(), profiles.end(),
                                    [name](const VehicleProfile& p) { return p.name == name; });
    return found == profiles.end() ? nullptr : &*found;
}

// The values as a profile keeps them: every switch a boolean.
SettingValues with_boolean_switches(SettingValues values) {
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        values.*key.member = SwitchValue((values.*key.member).on());
    return values;
}

}  // namespace

std::string profile_name(std::string_view vehicle_name) {
    return std::string(trim_space(vehicle_name));
}

SettingsStore::SettingsStore(SettingsDocument document) : document_(std::move(document)) {
    std::lock_guard lock(mutex_);
    publish();
}

SettingsDocument SettingsStore::document() const {
    std::lock_guard lock(mutex_);
    return document_;
}

SettingsStore::Picture SettingsStore::picture() const {
    std::lock_guard lock(mutex_);
    return {document_, active_, vehicle_};
}

SettingValues* SettingsStore::values_in_force() {
    if (active_) {
        if (VehicleProfile* profile = find_profile(document_.profiles, *active_))
            return &profile->values;
    }
    return &document_.general;
}

void SettingsStore::publish(NewStart new_start) {
    std::optional<std::string> wanted;
    if (find_profile(document_.profiles, vehicle_))
        wanted = vehicle_;
    if (wanted != active_) {
        active_ = std::move(wanted);
        if (new_start == NewStart::when_another_set)
            ++set_serial_;
    }
    auto settings = std::make_shared<Settings>(*values_in_force());
    settings->profile = active_;
    settings->set_serial = set_serial_;
    settings->wheel = document_.wheel;
    settings->wheel_settings = document_.wheel_settings;
    in_force_.store(std::move(settings));
}

void SettingsStore::follow_vehicle(std::string_view vehicle_name) {
    std::string name = profile_name(vehicle_name);
    std::lock_guard lock(mutex_);
    if (name == vehicle_)
        return;
    vehicle_ = std::move(name);
    // Most vehicles have no profile, and most reads name the same vehicle: publish only when
    // another set takes force.
    const bool has_profile = find_profile(document_.profiles, vehicle_) != nullptr;
    if (has_profile || active_)
        publish();
}

std::shared_ptr<const Settings> SettingsStore::change(
    const std::function<void(SettingValues&)>& edit, const std::optional<SetName>& meant_for) {
    std::lock_guard lock(mutex_);
    if (meant_for && *meant_for != active_)
        return nullptr;
    SettingValues& values = *values_in_force();
    edit(values);
    // A profile keeps its switches as booleans, whatever the edit wrote.
    if (active_)
        values = with_boolean_switches(values);
    publish();
    return in_force_.load();
}

void SettingsStore::choose_wheel(std::optional<WheelIdentity> wheel) {
    std::lock_guard lock(mutex_);
    document_.wheel = std::move(wheel);
    publish();
}

WheelSettings SettingsStore::wheel_settings(std::string_view guid) const {
    std::lock_guard lock(mutex_);
    const auto found = document_.wheel_settings.find(guid);
    return found == document_.wheel_settings.end() ? WheelSettings{} : found->second;
}

WheelSettings SettingsStore::change_wheel(const WheelIdentity& wheel,
                                          const std::function<void(WheelSettings&)>& edit) {
    std::lock_guard lock(mutex_);
    WheelSettings& settings = document_.wheel_settings[wheel.guid];
    settings.name = wheel.name;
    edit(settings);
    WheelSettings now = settings;
    if (now.at_start())
        document_.wheel_settings.erase(wheel.guid);
    publish();
    return now;
}

ProfileRefusal SettingsStore::save_profile(std::optional<std::string_view> expected) {
    std::lock_guard lock(mutex_);
    if (vehicle_.empty())
        return ProfileRefusal::no_vehicle;
    if (expected && profile_name(*expected) != vehicle_)
        return ProfileRefusal::vehicle_changed;
    if (character_count(vehicle_) > MAX_PROFILE_NAME)
        return ProfileRefusal::name_too_long;
    VehicleProfile* profile = find_profile(document_.profiles, vehicle_);
    if (!profile && document_.profiles.size() >= MAX_PROFILES)
        return ProfileRefusal::too_many;
    // The values in force stay in force; they now belong to this vehicle. A switch that the
    // general values held as another JSON type becomes the boolean the profile keeps; what it
    // does is the same.
    SettingValues values = with_boolean_switches(*values_in_force());
    if (profile)
        profile->values = std::move(values);
    else
        document_.profiles.push_back({vehicle_, std::move(values)});
    // What is in force is what was: nothing glides, no event is forgotten.
    publish(NewStart::never);
    return ProfileRefusal::none;
}

ProfileRefusal SettingsStore::delete_profile(std::string_view requested) {
    const std::string name = profile_name(requested);
    std::lock_guard lock(mutex_);
    const VehicleProfile* found = find_profile(document_.profiles, name);
    if (!found)
        return ProfileRefusal::not_found;
    document_.profiles.erase(document_.profiles.begin() + (found - document_.profiles.data()));
    // The one in force: the general values come back.
    publish();
    return ProfileRefusal::none;
}

}  // namespace ffb
