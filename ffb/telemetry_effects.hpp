#pragma once

#include "host/clock.hpp"
#include "settings/settings.hpp"
#include "state/state.hpp"

namespace ffb {

// Weight of the spring.
inline constexpr double SPEED_REF = 50.0;
inline constexpr double SPEED_BOOST = 0.6;
inline constexpr double ENGINE_OFF_MULT = 3.0;
inline constexpr double ROAD_LIGHTNESS = 0.75;
inline constexpr double PITCH_REF = 15.0;
inline constexpr double PITCH_WEIGHT_SWING = 0.5;

// Tipping risk.
inline constexpr double TIP_PITCH_THRESHOLD = -8.0;
inline constexpr double TIP_MASS_RATIO_THRESHOLD = 0.5;
inline constexpr double TIP_EXTRA_LIGHTNESS = 0.3;

// Vibrations; amplitudes are on the force scale, where 1.0 is the full level.
inline constexpr double RPM_REF = 2400.0;
inline constexpr double VIB_FREQ_MIN = 6.0;
inline constexpr double VIB_FREQ_MAX = 22.0;
inline constexpr double VIB_AMPLITUDE = 0.025;
inline constexpr double IDLE_VIB_FREQ = 14.0;
inline constexpr double IDLE_VIB_AMPLITUDE = 0.02;
inline constexpr double IDLE_VIB_SPEED_REF = 15.0;
inline constexpr double STUCK_SLIP_THRESHOLD = 0.3;
inline constexpr double STUCK_TIME_TO_CONFIRM = 0.8;
inline constexpr double STUCK_VIB_FREQ = 9.0;
inline constexpr double STUCK_VIB_AMPLITUDE = 0.05;
inline constexpr double TIP_VIB_FREQ = 4.0;
inline constexpr double TIP_VIB_AMPLITUDE = 0.015;
inline constexpr double FIELD_VIB_FREQ_A = 11.0;
inline constexpr double FIELD_VIB_FREQ_B = 17.0;
inline constexpr double FIELD_VIB_AMPLITUDE = 0.02;

// A sine of absolute wall-clock time: no phase is carried from tick to tick.
double oscillation(double now, double freq);

// Excess of the total mass over the vehicle's own mass, in units of the own mass; 0 without
// an own mass. Reads `mass` once.
double mass_ratio(const State& state);

bool is_tip_risk(const State& state, const Settings& settings, double mass_ratio);

// The spring, signed as spring_force gives it, times the speed, engine-off, road-lightness and
// pitch factors, in that order, each where its switch and condition allow.
double apply_magnitude_factors(const State& state, const Settings& settings, double magnitude,
                               bool is_tip_risk);

// The five vibrations. Each reads the clock when it is computed and is 0 when its gate is
// closed.
double rpm_vibration(const State& state, const Settings& settings, Clock& clock);
double idle_vibration(const State& state, const Settings& settings, Clock& clock);
// Also keeps the stuck timer in `stuck_since`, on the clock's monotonic reading; leaves it alone
// while `use_stuck_vib` is off.
double stuck_vibration(State& state, const Settings& settings, Clock& clock);
double tip_vibration(bool is_tip_risk, Clock& clock);
double field_vibration(const State& state, const Settings& settings, Clock& clock);

}  // namespace ffb
