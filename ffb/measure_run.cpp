/*
 * Runs a measurement of the wheel's minimum force inside the worker, one step per tick. Starting
 * places the measurement in the worker; each tick then feeds it the axis position, sends the level
 * it returns and checks its outcome. A finished or failed run ends in one place, which drops the
 * measurement, restarts the glide from 0 and reports the result.
 */
#include "ffb/measure_run.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "ffb/ffb_worker.hpp"

namespace ffb {

namespace {

void end_measure(FfbWorker& worker, MeasureReport report) {
    worker.measure.reset();
    if (worker.tick) {
        // The measurement left the wheel at 0: the force comes back from there.
        worker.tick->glide.begin_again(0);
        worker.tick->event_detector.begin_again();
    }
    // A done report must carry a value, as it is dereferenced here.
    worker.context.monitor.note(report.stage == MeasureStage::done
                                    ? "Forca minima medida: " + std::to_string(*report.min_force) +
                                          " %"
                                    : "Medicao da forca minima falhou: " + report.message);
    worker.tasks.report_measure(std::move(report));
}

MeasureReport failed(std::string_view message) {
    return {MeasureStage::failed, std::nullopt, std::string(message)};
}

// A measurement over: what it found is stored as the wheel's minimum force, within its range.
void measure_over(FfbWorker& worker) {
    // This reference dies once end_measure resets the measurement, so the result is copied out
    // first.
    const MinForceMeasure& measure = *worker.measure;
    switch (measure.outcome()) {
        case MeasureOutcome::running:
            return;
        case MeasureOutcome::not_moved:
            return end_measure(worker, failed(MEASURE_NOT_MOVED));
        case MeasureOutcome::timed_out:
            return end_measure(worker, failed(MEASURE_TOO_LONG));
        case MeasureOutcome::held:
            return end_measure(worker, failed(MEASURE_HELD));
        case MeasureOutcome::found:
            break;
    }
    const int found = measure.min_force();
    const int highest = WHEEL_RESPONSE_KEYS[0].max;
    // The maximum is picked by position: reordering the keys stops the build instead of capping by
    // another key's range.
    static_assert(WHEEL_RESPONSE_KEYS[0].name == "min_force");
    MeasureReport report{MeasureStage::done, found, {}};
    if (found > highest)
        report.message = "Forca minima medida: " + std::to_string(found) + " %; guardada como " +
                         std::to_string(highest) + " %, o maximo";
    // The setting gets the capped value; the report keeps the measured one.
    if (worker.actions)
        worker.actions->change_wheel_settings(
            [stored = std::min(found, highest)](WheelSettings& s) {
                s.response.min_force = stored;
            });
    end_measure(worker, std::move(report));
}

}  // namespace

void start_measure(FfbWorker& worker, double now) {
    const FfbContext& context = worker.context;
    if (!context.state.enabled.load()) {
        worker.tasks.report_measure(failed(MEASURE_SWITCHED_OFF));
        return;
    }
    // The force limit is read once, here, and `now` must come from the clock that measure_tick
    // reads, since the two are compared.
    worker.measure.emplace(
        response_of(context.settings.in_force()->wheel_settings, worker.life.current.guid)
            .max_force,
        now);
}

void fail_measure(FfbWorker& worker, std::string_view message) {
    if (worker.measure)
        end_measure(worker, failed(message));
}

// The level comes from the measurement alone, neither glided nor shaped by the response, which
// would hide the wheel's own floor. The master switch still cuts it.
void measure_tick(FfbWorker& worker) {
    const FfbContext& context = worker.context;
    TickState& tick = *worker.tick;
    WheelDevice& device = *worker.life.device;
    const int pos = device.read_axis();
    const int velocity = take_position(tick, pos, 1);
    const bool enabled = context.state.enabled.load();
    // One second into the first side the push is 6.25 %, so level 2047; on the second side it is
    // -2047.
    const std::int16_t level = enabled ? worker.measure->step(pos, context.clock.monotonic()) : 0;
    tick.update_ok = device.update_level(tick.effect_id, level);
    record_tick(context, pos, velocity, enabled, ForceTerms{}, level);
    // Ending comes after the write: the step that decides an outcome returns 0, so 0 is already
    // sent when the glide restarts from it.
    if (!enabled)
        end_measure(worker, failed(MEASURE_SWITCHED_OFF));
    else
        measure_over(worker);
}

}  // namespace ffb
