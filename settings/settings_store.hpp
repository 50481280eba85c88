#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.hpp"

namespace ffb {

// One vehicle's own settings: every persisted key, its switches as booleans.
struct VehicleProfile {
    std::string name;
    SettingValues values;
    bool operator==(const VehicleProfile&) const = default;
};

// A set of values as the player names it: a vehicle's profile by its name, or none for the
// general values ("Geral").
using SetName = std::optional<std::string>;

// Everything config.json holds: the general values, the player's wheel, the vehicles' profiles
// in the order of their creation, and each wheel's own settings.
struct SettingsDocument {
    SettingValues general;
    std::optional<WheelIdentity> wheel;
    std::vector<VehicleProfile> profiles;
    WheelSettingsMap wheel_settings;
    bool operator==(const SettingsDocument&) const = default;
};

inline constexpr std::size_t MAX_PROFILES = 500;
// In characters (code points), as the player reads the name.
inline constexpr std::size_t MAX_PROFILE_NAME = 200;

enum class ProfileRefusal {
    none,
    no_vehicle,       // the telemetry names no vehicle
    vehicle_changed,  // the request named another vehicle than the one now driven
    name_too_long,    // more than MAX_PROFILE_NAME characters
    too_many,         // MAX_PROFILES profiles exist already
    not_found,        // no profile of that name
};

// The settings of the program: the document that config.json holds, and the settings in force
// that are resolved from it. Profiles are a layer over the general values: the vehicle now
// driven picks its profile by name, and without one the general values are in force. Every
// change and every switch of the set in force is made under one lock and published as a new
// whole value, so a reader never sees half of a change or a mix of two sets.
class SettingsStore {
  public:
    explicit SettingsStore(SettingsDocument document = {});
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The settings in force, as one value that no one changes: a force tick reads it once.
    std::shared_ptr<const Settings> in_force() const { return in_force_.load(); }

    // Everything to be saved, as one picture.
    SettingsDocument document() const;
    // The document, who is in force and the vehicle now driven (as its profile would be named,
    // empty without one), taken together.
    struct Picture {
        SettingsDocument document;
        std::optional<std::string> active;
        std::string vehicle;
    };
    Picture picture() const;

    // The vehicle that the telemetry now names, after each read and after a disconnection.
    // Its profile takes force if it has one, the general values otherwise.
    void follow_vehicle(std::string_view vehicle_name);

    // Changes the values in force, in the set that is in force (the vehicle's profile, or the
    // general values), and publishes them. Returns the settings now in force. `meant_for`, when
    // given, is the set the player saw (a profile's name, or none for the general values): when
    // another set is in force by now, nothing changes and nothing is returned. The check and
    // the change are one step, so no switch of vehicle can come between them.
    std::shared_ptr<const Settings> change(const std::function<void(SettingValues&)>& edit,
                                           const std::optional<SetName>& meant_for = std::nullopt);

    // The wheel to drive; none for the first.
    void choose_wheel(std::optional<WheelIdentity> wheel);

    // One wheel's own settings; the start values for a wheel never changed.
    WheelSettings wheel_settings(std::string_view guid) const;
    // Changes one wheel's settings, keeping its name as given, and publishes them. A wheel back
    // at the start values is forgotten. Returns its settings as they now stand.
    WheelSettings change_wheel(const WheelIdentity& wheel,
                               const std::function<void(WheelSettings&)>& edit);

    // Makes (or overwrites) the profile of the vehicle now driven from the values now in force,
    // which stay in force and now belong to it. `expected`, when given, is the vehicle the player
    // saw: another vehicle now driven refuses the request.
    ProfileRefusal save_profile(std::optional<std::string_view> expected);
    // Deletes a profile; when it is the one in force, the general values take force again.
    ProfileRefusal delete_profile(std::string_view name);

  private:
    // With `mutex_` held: works out who is in force and publishes it. Another set taking force
    // is a new start, unless the values in force stay what they were.
    enum class NewStart { when_another_set, never };
    void publish(NewStart new_start = NewStart::when_another_set);
    SettingValues* values_in_force();

    mutable std::mutex mutex_;
    SettingsDocument document_;
    std::string vehicle_;
    std::optional<std::string> active_;  // the profile in force; none for "Geral"
    std::uint64_t set_serial_ = 0;
    std::atomic<std::shared_ptr<const Settings>> in_force_;
};

// The name under which a vehicle's profile is kept and found: the vehicle name without the
// white space around it (spaces, tabs, line ends; a body's last value keeps the line break that
// an exporter may write after each message). Otherwise exact: names that differ in the case of
// a letter are different vehicles, as the game tells them apart.
std::string profile_name(std::string_view vehicle_name);

}  // namespace ffb
