#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.hpp"
#include "state/state.hpp"

namespace ffb {

// Settings per vehicle. A profile holds every persisted key (the effect switches, `peso_pct`,
// `retorno_pct` and the event intensities; never the master switch) for one vehicle name. When
// the telemetry's `vehicle_name` names a vehicle that has a profile, its values take force;
// otherwise the general values ("Geral") do. The record's settings cells always hold the values
// in force, so the force loop, the tray menu, /config and /toggle and /set_slider work on them
// as before, and a change made while a profile is in force is a change of that profile.
inline constexpr auto PROFILE_KEYS = CONFIG_KEYS;

inline constexpr std::size_t MAX_PROFILES = 500;
// In characters (code points), as the player reads the name.
inline constexpr std::size_t MAX_PROFILE_NAME = 200;

// The name under which a vehicle's profile is kept and found: the vehicle name without the
// white space around it (spaces, tabs, line ends; a body's last value keeps the line break that
// an exporter may write after each message). Otherwise exact: names that differ in the case of
// a letter are different vehicles, as the game tells them apart.
std::string profile_name(std::string_view vehicle_name);

// Characters of a UTF-8 text.
std::size_t character_count(std::string_view text);

// One profile's values from JSON: each of PROFILE_KEYS in order, a switch as a JSON boolean, a
// percentage through the shared conversion. A missing or bad value (a switch that is not a
// boolean, a percentage the conversion refuses) takes the key's start value (state/state.hpp).
Json profile_values_from_json(const Json& value);

// Takes config.json's `profiles` member into the book, at start, with the general values in
// force. A member that is not an object is ignored whole. An entry is dropped when its value is
// not an object or its name (after profile_name) is empty, longer than MAX_PROFILE_NAME or
// already taken; entries after the first MAX_PROFILES are dropped.
void load_profiles(State& state, const Json& member);

// The general values and the profiles as one picture, for config.json and the dashboard.
struct SavedProfiles {
    Json general;   // the members of CONFIG_KEYS, whoever is in force
    Json profiles;  // vehicle name to its values, in the order of creation; empty without any
    std::optional<std::string> active;  // the profile in force; none for "Geral"
};
SavedProfiles saved_profiles(const State& state);

// Puts in force what the vehicle now in `vehicle_name` calls for: its profile, or the general
// values when it has none (no vehicle, a disconnected game). A change of what is in force is
// written as a group of the connection epoch, so the force glides to its new level. Called by
// the telemetry worker after each message and after a reset; does nothing while no profile
// exists and none is in force.
void follow_vehicle(State& state);

enum class ProfileRefusal {
    none,
    no_vehicle,       // the telemetry names no vehicle
    vehicle_changed,  // the request named another vehicle than the one now driven
    name_too_long,    // more than MAX_PROFILE_NAME characters
    too_many,         // MAX_PROFILES profiles exist already
    not_found,        // no profile of that name
};

// Creates (or overwrites) the profile of the vehicle now driven from the values now in force,
// and puts it in force; nothing in force changes. `expected`, when given, is the vehicle the
// player saw: another vehicle now driven refuses the request.
ProfileRefusal save_vehicle_profile(State& state, std::optional<std::string_view> expected);

// Deletes a profile; when it is the one in force, the general values take force again, gliding.
ProfileRefusal delete_profile(State& state, std::string_view name);

}  // namespace ffb
