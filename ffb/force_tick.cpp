#include "ffb/force_tick.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ffb/force_model.hpp"
#include "ffb/telemetry_effects.hpp"
#include "ffb/wheel_response.hpp"

namespace ffb {

TickState::TickState(const FfbContext& context, int effect_id_)
    : effect_id(effect_id_),
      event_detector(context.state, context.clock),
      glide(context.state.connection_epoch.close_read()),
      set_serial(context.settings.in_force()->set_serial) {}

ForceTerms steady_terms(State& state, const Settings& settings, Clock& clock, int pos,
                        int velocity) {
    // The tip vibration needs the tipping risk even when no spring is computed.
    const double ratio = mass_ratio(state);
    const bool tip_risk = is_tip_risk(state, settings, ratio);

    ForceTerms terms;
    // Inside the band there is no spring to weigh, so telemetry that is not finite leaves it 0.
    if (!in_center_band(pos)) {
        terms.spring = apply_magnitude_factors(
            state, settings, spring_force(pos, settings.K, settings.MIN_FORCE), tip_risk);
    }
    terms.damper = damping_force(velocity, settings.K_VEL);

    terms.rpm_vib = rpm_vibration(state, settings, clock);
    terms.idle_vib = idle_vibration(state, settings, clock);
    terms.stuck_vib = stuck_vibration(state, settings, clock);
    terms.tip_vib = tip_vibration(tip_risk, clock);
    terms.field_vib = field_vibration(state, settings, clock);
    return terms;
}

int take_position(TickState& tick, int pos, int ticks) {
    std::array<int, MAX_BASE_TICKS>& positions = tick.positions;
    const int before = positions[static_cast<std::size_t>(ticks - 1)];
    std::copy_backward(positions.begin(), positions.end() - 1, positions.end());
    positions[0] = pos;
    return pos - before;
}

ForceTerms force_terms(State& state, const Settings& settings, Clock& clock,
                       EventDetector& event_detector, int pos, int velocity, int span) {
    ForceTerms terms = steady_terms(state, settings, clock, pos, velocity);
    terms.event = event_detector.tick(settings, span);
    return terms;
}

double force_from_sum(double sum) {
    // Telemetry and coefficients are not screened; a non-finite sum holds the wheel at rest.
    if (!std::isfinite(sum))
        return 0.0;
    return std::clamp(sum, -1.0, 1.0);
}

double compute_force(State& state, const Settings& settings, Clock& clock,
                     EventDetector& event_detector, int pos, int velocity) {
    return force_from_sum(force_terms(state, settings, clock, event_detector, pos, velocity).sum());
}

namespace {

// Another set of settings in force (a vehicle's profile or the general values) is a new start,
// as a connection is: the force glides to its new level and no event compares across it.
void follow_settings(TickState& tick, const Settings& settings) {
    if (settings.set_serial == tick.set_serial)
        return;
    tick.set_serial = settings.set_serial;
    tick.glide.begin_again();
    tick.event_detector.begin_again();
}

// A game whose stream stops while the pipe stays open would otherwise be driven on its last
// values forever: the force glides to that of no game, and back when values arrive again, with
// nothing compared across the stall.
void follow_stream(const FfbContext& context, TickState& tick) {
    const State& state = context.state;
    // The epoch before the flag: a game seen gone had not finished a first body at that read.
    const std::uint64_t epoch = state.connection_epoch.open_read();
    const bool connected = state.game_connected.load();
    if (!connected)
        tick.epoch_without_game = epoch;
    tick.game_values = connected && epoch != tick.epoch_without_game;
    const bool stalled = connected && values_stalled(state, context.clock.monotonic());
    if (stalled == tick.stalled)
        return;
    tick.stalled = stalled;
    tick.glide.begin_again();
    tick.event_detector.begin_again();
    if (stalled)
        context.monitor.note("Telemetria parada");
    else if (connected)
        context.monitor.note("Telemetria retomada");
}

}  // namespace

void record_tick(const FfbContext& context, int pos, int velocity, bool enabled,
                 const ForceTerms& terms, std::int16_t level, bool telemetry_stalled) {
    const double sum = terms.sum();
    context.monitor.record_tick({
        .time = context.clock.monotonic(),
        .pos = pos,
        .velocity = velocity,
        .sum = sum,
        .level = level,
        .enabled = enabled,
        .clipped = tick_clipped(sum, enabled),
        .game_connected = context.state.game_connected.load(),
        .telemetry_stalled = telemetry_stalled,
        .terms = terms,
    });
}

void ffb_tick(const FfbContext& context, WheelDevice& wheel, TickState& tick) {
    const std::shared_ptr<const Settings> settings = context.settings.in_force();
    ffb_tick(context, wheel, tick, *settings);
}

void ffb_tick(const FfbContext& context, WheelDevice& wheel, TickState& tick,
              const Settings& settings) {
    State& state = context.state;
    follow_settings(tick, settings);
    follow_stream(context, tick);
    tick.rate = tick_rate_of(settings.wheel_settings, tick.wheel_guid);
    const int span = base_ticks(tick.rate);
    const int pos = wheel.read_axis();
    const int velocity = take_position(tick, pos, span);
    const bool enabled = state.enabled.load();
    ForceTerms terms;
    if (enabled && (tick.stalled || !tick.game_values))
        terms = steady_terms(tick.resting, settings, context.clock, pos, velocity);
    else if (enabled)
        terms =
            force_terms(state, settings, context.clock, tick.event_detector, pos, velocity, span);
    const double force = enabled ? force_from_sum(terms.sum()) : 0.0;
    // The epoch is read after the force, so a tick that saw any value of a new connection or
    // of a reset also sees the epoch move.
    const std::int16_t glided =
        tick.glide.level(level_from_force(force), enabled, state.connection_epoch.close_read(),
                         context.clock, GLIDE_LEVEL_STEP / span);
    const WheelResponse response = response_of(settings.wheel_settings, tick.wheel_guid);
    // Fed every tick, so that the speed it judges by is known when the switch turns on. It damps
    // the rim itself, so it comes after the vehicle's force is shaped for the wheel, where no
    // clamp of a heavy spring can swallow it, and within the wheel's own limit.
    const double stabiliser = tick.stabiliser.term(pos, context.clock.monotonic(), tick.level);
    if (enabled && tick.stabilised)
        terms.stabiliser = stabiliser;
    const std::int16_t shaped = response_level(glided, response);
    tick.level = shaped;
    const std::int16_t level = stabilised_level(shaped, terms.stabiliser, response.max_force);
    tick.update_ok = wheel.update_level(tick.effect_id, level);
    record_tick(context, pos, velocity, enabled, terms, level, tick.stalled);
}

}  // namespace ffb
