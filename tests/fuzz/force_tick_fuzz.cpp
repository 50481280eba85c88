// Arbitrary telemetry, coefficients, switches, wheel positions and clock readings, tick after
// tick through the force loop: whatever they are, the wheel gets a level within its range.

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "ffb/force_model.hpp"
#include "ffb/wheel_lifecycle.hpp"
#include "fuzz_check.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_wheel.hpp"

namespace {

// Any double at all, infinities and not-a-numbers among them, or a plausible one.
double any_double(FuzzedDataProvider& input) {
    // Reinterpreting 64 drawn bits can reach every bit pattern a double has, whereas a draw
    // between finite bounds yields finite values only.
    if (input.ConsumeBool())
        return std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
    // Once the input is exhausted, the draw above gives false and this one its lower bound, so a
    // value asked for past the end is -10000.0.
    return input.ConsumeFloatingPointInRange(-1e4, 1e4);
}

// Each call alters one entry and leaves the others, so values build up over calls and a tick meets
// combinations of them.
void change_one_key(FuzzedDataProvider& input, ffb::State& state, ffb::Settings& settings) {
    switch (input.ConsumeIntegralInRange(0, 16)) {
        case 0:
            state.speed.store(any_double(input));
            break;
        case 1:
            state.rpm.store(any_double(input));
            break;
        case 2:
            state.pitch.store(any_double(input));
            break;
        case 3:
            state.wheel_slip.store(any_double(input));
            break;
        case 4:
            state.mass.store(any_double(input));
            break;
        case 5:
            state.total_mass.store(any_double(input));
            break;
        case 6:
            // The three coefficients take any double, while the sliders below stay within the
            // limits of their own key.
            settings.K = any_double(input);
            break;
        case 7:
            settings.MIN_FORCE = any_double(input);
            break;
        case 8:
            settings.K_VEL = any_double(input);
            break;
        case 9:
            state.engine_started.store(input.ConsumeBool());
            break;
        case 10:
            state.is_on_field.store(input.ConsumeBool());
            break;
        case 11:
            state.handbrake.store(input.ConsumeBool());
            break;
        case 12:
            state.gear.store(input.ConsumeIntegral<std::int64_t>());
            break;
        case 13:
            state.implement_count.store(input.ConsumeIntegral<std::int64_t>());
            break;
        case 14:
            state.enabled.store(input.ConsumeBool());
            break;
        case 15: {
            // Both ends of the range can be drawn, hence size() - 1: with size() the index could
            // fall one past the last key.
            const auto& key = ffb::SLIDER_KEYS[input.ConsumeIntegralInRange<std::size_t>(
                0, ffb::SLIDER_KEYS.size() - 1)];
            settings.*key.member = input.ConsumeIntegralInRange(key.min, key.max);
            break;
        }
        // Only 16 gets here, the top of the range drawn above.
        default: {
            const auto& key = ffb::EFFECT_SWITCH_KEYS[input.ConsumeIntegralInRange<std::size_t>(
                0, ffb::EFFECT_SWITCH_KEYS.size() - 1)];
            settings.*key.member = input.ConsumeBool();
            break;
        }
    }
}

void move_clock(FuzzedDataProvider& input, ffb::testing::FakeClock& clock) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            clock.advance(0.008);
            break;
        case 1:
            clock.advance(input.ConsumeFloatingPointInRange(0.0, 10.0));
            break;
        case 2:
            // Assigning time leaves mono where it was, while advance() moves both, so this case
            // pulls the wall and monotonic readings apart.
            clock.time = any_double(input);  // the wall clock set anywhere
            break;
        default:
            break;  // the clock stands still
    }
}

// The range is symmetric: -32768 fits in an int16_t but fails here, because its negation would not
// fit.
bool level_in_range(const ffb::testing::FakeWheel::Update& update) {
    return update.level >= -32767 && update.level <= 32767;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    ffb::State state;
    const ffb::SettingsStore store;
    // The tick is given this value rather than the store's, so any coefficient can reach it.
    ffb::Settings settings;
    ffb::testing::FakeClock clock(input.ConsumeFloatingPointInRange(0.0, 4e9));
    ffb::testing::FakeWheel wheel;
    // Up to eight changes precede the start, which therefore meets altered state; changes to
    // settings show only in the ticks, since ffb_start() is not handed them.
    for (int i = input.ConsumeIntegralInRange(0, 8); i > 0; --i)
        change_one_key(input, state, settings);

    ffb::Monitor monitor(clock, ffb::Monitor::Keeping::nothing);
    ffb::FfbWorker worker{{state, store, monitor, clock}, wheel};
    std::ostringstream out;
    // The default fake wheel has one joystick that opens and offers constant force, so no drawn
    // value excuses a failed start, and the ticks below dereference the device.
    FUZZ_CHECK(ffb::ffb_start(worker, out));
    FUZZ_CHECK(wheel.updates.size() == 41);
    // The start's levels are checked here because the loop below looks only at the newest update.
    for (const auto& update : wheel.updates)
        FUZZ_CHECK(level_in_range(update));

    // Each pass consumes at least one byte, so the loop ends; a pass that runs out midway finishes
    // on minimum values.
    while (input.remaining_bytes() > 0) {
        for (int i = input.ConsumeIntegralInRange(0, 3); i > 0; --i)
            change_one_key(input, state, settings);
        move_clock(input, clock);
        wheel.positions.push_back(input.ConsumeIntegral<std::int16_t>());
        // Without this count, a tick that sent nothing would pass on the previous tick's update.
        const std::size_t before = wheel.updates.size();
        ffb::ffb_tick(worker.context, *worker.life.device, *worker.tick, settings);
        FUZZ_CHECK(wheel.updates.size() == before + 1);
        FUZZ_CHECK(level_in_range(wheel.updates.back()));
        // The tick never turns the effect: the sign is carried by the level alone.
        FUZZ_CHECK(wheel.updates.back().type == ffb::DirectionType::cartesian);
        // The fake wheel records the direction in force with every update, so a turn shows even
        // when only the level is sent.
        FUZZ_CHECK(wheel.updates.back().dir0 == 1);
        if (!state.enabled.load())
            FUZZ_CHECK(wheel.updates.back().level == 0);

        // Fed directly, the conversion meets sums that the tick might not produce.
        const double force = ffb::force_from_sum(any_double(input));
        FUZZ_CHECK(std::isfinite(force) && force >= -1.0 && force <= 1.0);
    }
    return 0;
}
