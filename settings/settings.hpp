#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/setting_keys.hpp"
#include "settings/wheel_settings.hpp"
#include "state/wheel_report.hpp"

namespace ffb {

// Range constants of the two mapped sliders.
inline constexpr double PESO_K_MIN = 0.015;
inline constexpr double PESO_K_MAX = 0.28;
inline constexpr double PESO_MINFORCE_MIN = 0.05;
inline constexpr double PESO_MINFORCE_MAX = 0.2;
inline constexpr double DAMPING_MAX = 0.18;
inline constexpr double DAMPING_MIN = 0.04;

struct PesoCoefficients {
    double K;
    double MIN_FORCE;
};

PesoCoefficients peso_from_pct(int pct);
double retorno_from_pct(int pct);

// The settings in force: the values of one set (the general ones or a vehicle's profile), the
// force coefficients derived from them, and the program-wide choices. Made whole by the settings
// store and published as one value, so a force tick reads one consistent picture.
struct Settings : SettingValues {
    Settings() : Settings(SettingValues{}) {}
    // The coefficients are derived here and nowhere else.
    explicit Settings(const SettingValues& values);

    double K;
    double MIN_FORCE;
    double K_VEL;

    // Whose values these are: the vehicle whose profile is in force, or none for "Geral".
    std::optional<std::string> profile;
    // Moves on whenever another set takes force (a vehicle's profile or the general values), so
    // that the force glides to its new level and no event compares one vehicle with the next.
    std::uint64_t set_serial = 0;
    // The wheel the player chose (config.json's `wheel`); none means the first.
    std::optional<WheelIdentity> wheel;
    // Each wheel's own settings, by GUID (config.json's `wheel_settings`).
    WheelSettingsMap wheel_settings;
};

}  // namespace ffb
