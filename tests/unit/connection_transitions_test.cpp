// The force-feedback worker ticking every 8 ms beside the telemetry worker as the game comes
// and goes: the fake endpoint's reads are interleaved with force ticks, so the detector and the
// glide see the telemetry exactly as the real worker writes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ffb/force_model.hpp"
#include "ffb/wheel_lifecycle.hpp"
#include "telemetry/telemetry_loop.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_telemetry_endpoint.hpp"
#include "tests/support/fake_wheel.hpp"
#include "tests/support/ffb_rig.hpp"

namespace ffb {
namespace {

using testing::FakeClock;
using testing::FakeTelemetryEndpoint;
using testing::FakeWheel;

const std::string HEADER = "HEADER§Speed§IsEngineStarted§Gear§AttachedImplementsCount";

// One vehicle state, sent twice: a body's last value takes effect when the next marker arrives.
std::string drive(double speed, bool engine, int gear, int implements) {
    std::ostringstream body;
    body << "BODY§" << speed << "§" << (engine ? 1 : 0) << "§" << gear << "§" << implements;
    return body.str() + body.str();
}

class Transitions : public ::testing::Test {
  public:  // the cases' scripts drive the fixture
    struct Tick {
        bool enabled;
        std::int16_t computed;  // the level without a glide
        std::int16_t level;     // the level the wheel received
        bool glide_active;
        double time;  // monotonic
    };
    // Ticks before a read of the connection, and what the read yields.
    struct Read {
        int ticks_before;
        std::string bytes;
    };

    void SetUp() override {
        ASSERT_TRUE(ffb_start(worker, out));
        // The wheel here is moved by the scripts, jumping from side to side where a rim could
        // not: the stabiliser would take it for a rim running free and damp it. Its own tests
        // drive a rim with mass.
        tick().stabilised = false;
        settings.change([](SettingValues& values) {
            for (const SliderKey& key : EVENT_INTENSITY_KEYS)
                values.*key.member = 100;
        });
    }

    // Nothing but the event term reaches the wheel: no spring at the centre, no motion, no
    // vibration.
    void events_only() {
        settings.change([](SettingValues& values) {
            for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
                values.*key.member = false;
        });
    }

    // The wheel held to one side, the spring's weight following the vehicle; no vibration.
    void held_at(std::int16_t pos) {
        wheel.position = pos;
        settings.change([](SettingValues& values) {
            values.use_rpm_vib = false;
            values.use_idle_vib = false;
            values.use_stuck_vib = false;
        });
    }

    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(0.008);
            if (record.size() == wall_step_at)
                clock.step_wall(wall_step);
            const int pos = wheel.positions.empty() ? wheel.position : wheel.positions.front();
            const bool enabled = state.enabled.load();
            // With no game the force is that of the start values, whatever the record holds.
            State& source = state.game_connected.load() ? state : no_game;
            // A detector of its own that takes the state as it is: the force without events.
            EventDetector no_events(source, clock);
            const std::int16_t computed =
                enabled ? level_from_force(compute_force(source, *settings.in_force(), clock,
                                                         no_events, pos, pos - tick().positions[0]))
                        : 0;
            rig.tick();
            record.push_back(
                {enabled, computed, wheel.last_level(), tick().glide.active(), clock.mono});
            for (const Jolt& jolt : tick().event_detector.active_jolts())
                if (jolt.start == clock.mono)
                    queued.push_back(jolt.amplitude);
        }
    }

    // One connection of the exporter; when the reads run out it closes and the telemetry
    // worker resets.
    void connection(const std::vector<Read>& reads) {
        FakeTelemetryEndpoint endpoint;
        std::deque<int> waits;
        for (const Read& read : reads) {
            endpoint.reads.push_back(read.bytes);
            waits.push_back(read.ticks_before);
        }
        endpoint.before_read = [&] {
            if (!waits.empty()) {
                ticks(waits.front());
                waits.pop_front();
            }
        };
        TelemetryClock telemetry_clock{clock};
        telemetry_attempt({state, settings, monitor}, endpoint, telemetry_clock);
    }

    // The program's one clock as the telemetry worker reads it; its pause after a connection
    // passes while the force worker is not ticking, so it takes no time here.
    struct TelemetryClock final : Clock {
        explicit TelemetryClock(FakeClock& clock) : clock(clock) {}
        double now() override { return clock.now(); }
        double monotonic() override { return clock.monotonic(); }
        void sleep(double /*seconds*/) override {}
        FakeClock& clock;
    };

    // Stretches of ticks in which the level was held back from the computed one.
    int glides() const {
        int count = 0;
        for (std::size_t i = 0; i < record.size(); ++i)
            if (record[i].level != record[i].computed &&
                (i == 0 || record[i - 1].level == record[i - 1].computed))
                ++count;
        return count;
    }

    TickState& tick() { return *worker.tick; }

    testing::FfbRig rig{{testing::FakeJoystick{}}, 1'700'000'000.0, Monitor::Keeping::everything};
    FakeWheel& wheel = rig.wheel;
    State& state = rig.state;
    State no_game;
    SettingsStore& settings = rig.settings;
    FakeClock& clock = rig.clock;
    Monitor& monitor = rig.monitor;
    FfbWorker& worker = rig.worker;
    std::ostringstream out;
    std::vector<Tick> record;
    std::vector<double> queued;  // amplitudes of the jolts queued, in order
    // The wall clock is set back or forward by `wall_step` before the tick recorded at this
    // index.
    std::size_t wall_step_at = SIZE_MAX;
    double wall_step = 0.0;
};

TEST_F(Transitions, ConnectingAndDisconnectingAreNotDrivingEvents) {
    struct Case {
        const char* name;
        std::function<void(Transitions&)> script;
        std::vector<double> jolts;
    };
    const Case cases[] = {
        {"connect in gear, engine on, two implements, at 20; gone at 20",
         [](Transitions& t) {
             t.connection({{25, HEADER + drive(20, true, 3, 2)}, {50, ""}});
             t.ticks(125);
         },
         {}},
        {"a disconnect mid-drive, then another vehicle",
         [](Transitions& t) {
             t.connection({{25, HEADER + drive(20, true, 3, 2)}, {50, ""}});
             t.ticks(125);
             t.connection({{25, HEADER + drive(5, false, 1, 1)}, {50, ""}});
             t.ticks(125);
         },
         {}},
        {"engine started 0.4 s after connecting",
         [](Transitions& t) {
             t.connection(
                 {{25, HEADER + drive(20, false, 3, 2)}, {50, drive(20, true, 3, 2)}, {50, ""}});
             t.ticks(125);
         },
         {JOLT_ENGINE_ON.amplitude}},
        {"gear changed 0.4 s after connecting",
         [](Transitions& t) {
             t.connection(
                 {{25, HEADER + drive(20, true, 3, 2)}, {50, drive(20, true, 4, 2)}, {50, ""}});
             t.ticks(125);
         },
         {JOLT_GEAR_SHIFT.amplitude}},
        {"a reset seen half done",
         [](Transitions& t) {
             State& s = t.state;
             {
                 const NewConnectionValues first_body(s.connection_epoch);
                 s.speed.store(20.0);
                 s.gear.store(3);
                 s.implement_count.store(2);
             }
             t.ticks(25);
             {
                 const NewConnectionValues reset(s.connection_epoch);
                 s.speed.store(0.0);
                 s.engine_started.store(false);
                 t.ticks(3);  // the telemetry worker held up half way
                 s.implement_count.store(0);
                 s.gear.store(0);
             }
             t.ticks(125);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transitions& t = *this;
        t.record.clear();
        t.queued.clear();
        events_only();
        c.script(t);
        EXPECT_EQ(t.queued, c.jolts);
        // Nothing but jolts reaches the wheel, and a real event reaches it whole.
        std::int16_t peak = 0;
        for (const Tick& tick : t.record)
            if (std::abs(tick.level) > std::abs(peak))
                peak = tick.level;
        EXPECT_EQ(peak, c.jolts.empty() ? 0 : level_from_force(c.jolts[0]));
    }
}

TEST_F(Transitions, TheLevelGlidesAfterAConnectionADisconnectionAndTheMasterSwitch) {
    struct Case {
        const char* name;
        std::function<void(Transitions&)> script;
        int glides;
    };
    const Case cases[] = {
        {"connect, then disconnect at speed",
         [](Transitions& t) {
             t.ticks(25);
             t.connection({{25, HEADER + drive(20, true, 3, 2)}, {50, ""}});
             t.ticks(125);
         },
         2},
        {"master switch on",
         [](Transitions& t) {
             t.state.enabled.store(false);
             t.ticks(25);
             t.state.enabled.store(true);
             t.ticks(125);
         },
         1},
        {"master switch off in the middle of a glide, and off again when steady",
         [](Transitions& t) {
             t.state.enabled.store(false);
             t.ticks(25);
             t.state.enabled.store(true);
             t.ticks(3);
             t.state.enabled.store(false);
             t.ticks(25);
             t.state.enabled.store(true);
             t.ticks(125);
             t.state.enabled.store(false);
             t.ticks(1);
         },
         2},
    };
    held_at(20000);
    ticks(2);  // the first tick takes the wheel's position as a motion
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transitions& t = *this;
        t.record.clear();
        c.script(t);
        ASSERT_FALSE(t.record.empty());
        EXPECT_EQ(t.glides(), c.glides);
        for (std::size_t i = 1; i < t.record.size(); ++i) {
            const Tick& before = t.record[i - 1];
            const Tick& tick = t.record[i];
            SCOPED_TRACE(i);
            if (!tick.enabled) {
                EXPECT_EQ(tick.level, 0);  // off at once
                continue;
            }
            // Toward the computed level by at most the step, or on it.
            const int gap = tick.computed - before.level;
            const int step = std::clamp(gap, -GLIDE_LEVEL_STEP, GLIDE_LEVEL_STEP);
            EXPECT_LE(std::abs(tick.level - before.level), 0.016 * 32767);
            if (tick.level != tick.computed) {
                EXPECT_EQ(tick.level, before.level + step);
            }
            EXPECT_EQ(tick.glide_active, tick.level != tick.computed);
        }
        EXPECT_EQ(t.record.back().level, t.record.back().computed);
    }
}

TEST_F(Transitions, AGlideThatCannotMeetTheForceEndsAfterTwoSeconds) {
    // The wheel shaken from side to side each tick: the spring and the damper change sign faster
    // than the glide can follow.
    for (int i = 0; i < 400; ++i)
        wheel.positions.push_back(i % 2 ? 30000 : -30000);
    held_at(0);
    state.enabled.store(false);
    ticks(5);
    state.enabled.store(true);
    ticks(390);
    std::vector<const Tick*> glided;
    for (const Tick& tick : record)
        if (tick.level != tick.computed)
            glided.push_back(&tick);
    ASSERT_GE(glided.size(), 200u);
    EXPECT_LT(glided.back()->time - glided.front()->time, GLIDE_MAX_SECONDS);
    EXPECT_EQ(glides(), 1);
    EXPECT_EQ(record.back().level, record.back().computed);
    EXPECT_GT(std::abs(record.back().level), 4 * GLIDE_LEVEL_STEP);
    EXPECT_FALSE(tick().glide.active());
}

TEST_F(Transitions, AStreamThatStopsFadesToTheForceOfNoGameAndGlidesBackWithoutAJolt) {
    held_at(16384);
    ticks(2);
    const std::int16_t no_game = wheel.last_level();
    record.clear();
    // The game's last body, then 1.2 s of silence with the pipe open; it resumes in another gear.
    connection({{25, HEADER + drive(45, true, 3, 2)},
                {150, drive(45, true, 4, 2)},
                {50, drive(45, true, 4, 2)},
                {0, ""}});
    const std::size_t body = 24;  // the tick before the body's read
    const auto stall_time = static_cast<std::size_t>(TELEMETRY_STALL_SECONDS / 0.008);
    const std::size_t resumed = body + 150;  // the tick before the resumed stream's read

    const std::int16_t driving = record[resumed].computed;  // the game's values are kept
    ASSERT_GT(driving, no_game + 2 * GLIDE_LEVEL_STEP);
    // Nothing changes for half a second...
    for (std::size_t i = body + 60; i < body + stall_time; ++i)
        EXPECT_EQ(record[i].level, driving) << i;
    // ...then the level glides to the force of no game and holds it...
    EXPECT_EQ(record[resumed].level, no_game);
    // ...and glides back once values arrive again; the gear changed meanwhile is no jolt.
    EXPECT_EQ(record.back().level, record.back().computed);
    EXPECT_EQ(record.back().level, driving);
    for (std::size_t i = body + stall_time; i < record.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(std::abs(record[i].level - record[i - 1].level), GLIDE_LEVEL_STEP);
    }
    EXPECT_EQ(queued, std::vector<double>{});

    std::vector<TickSample> samples;
    monitor.forces().read(0, 0.0, samples);
    const TickSample& silent = samples[samples.size() - record.size() + resumed];
    EXPECT_TRUE(silent.telemetry_stalled);
    EXPECT_TRUE(silent.game_connected);
    EXPECT_FALSE(samples.back().telemetry_stalled);
    std::vector<std::string> notes;
    for (const JournalEvent& event : monitor.journal().events())
        if (event.text.starts_with("Telemetria"))
            notes.push_back(event.text);
    EXPECT_EQ(notes, (std::vector<std::string>{"Telemetria parada", "Telemetria retomada"}));
}

// Before any game, while a connected game is silent and after a game went away the wheel held
// to one side weighed three different amounts: the reset values hold the engine off, the start
// values on.
TEST_F(Transitions, WithNoGameTheWheelGetsOneForceBeforeDuringAStallAndAfterADisconnect) {
    held_at(12000);
    ticks(2);
    const std::int16_t before_any_game = wheel.last_level();
    struct Case {
        const char* name;
        std::vector<Read> reads;
        int ticks_after;
    };
    // In order: each begins where the one before left the record.
    const Case cases[] = {
        {"a connected game silent", {{25, HEADER + drive(20, true, 3, 2)}, {150, ""}}, 0},
        {"after the game went away", {{25, HEADER + drive(20, true, 3, 2)}, {10, ""}}, 300},
        {"a game connected again, before its first values", {{40, ""}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.clear();
        connection(c.reads);
        ticks(c.ticks_after);
        EXPECT_EQ(record.back().level, before_any_game);
        // Every change of weight on the way glides.
        for (std::size_t i = 1; i < record.size(); ++i)
            EXPECT_LE(std::abs(record[i].level - record[i - 1].level), GLIDE_LEVEL_STEP) << i;
    }
    // The record keeps the reset values all the same.
    EXPECT_FALSE(state.engine_started.load());
}

// A clock set by a time server or by the player in the middle of a drive: every duration is
// monotonic, so the wheel gets the same levels as with the wall clock left alone.
TEST(WallClockSteps, AnHourBackOrForwardChangesNoJoltGlideOrStall) {
    struct Drive final : Transitions {
        void TestBody() override {}
    };
    struct Case {
        const char* name;
        std::size_t step_at;
        std::function<void(Transitions&)> script;
        std::function<bool(const Transitions::Tick&)> under_way;  // at the step, unstepped
    };
    const Case cases[] = {
        {"during a gear change's jolt", 25 + 50 + 4,
         [](Transitions& t) {
             t.events_only();
             t.connection(
                 {{25, HEADER + drive(20, true, 3, 2)}, {50, drive(20, true, 4, 2)}, {50, ""}});
         },
         [](const Transitions::Tick& tick) { return tick.level != 0; }},
        {"during the glide after a connection", 25 + 4,
         [](Transitions& t) {
             t.held_at(20000);
             t.connection({{25, HEADER + drive(20, false, 3, 2)}, {150, ""}});
         },
         [](const Transitions::Tick& tick) { return tick.glide_active; }},
        {"before a stall", 25 + 30,
         [](Transitions& t) {
             t.held_at(16384);
             t.connection({{25, HEADER + drive(45, true, 3, 2)}, {150, ""}});
         },
         [](const Transitions::Tick& tick) { return !tick.glide_active; }},
    };
    const auto levels = [](const Case& c, double step, std::vector<bool>* under_way) {
        Drive drive;
        drive.SetUp();
        drive.wall_step_at = c.step_at;
        drive.wall_step = step;
        c.script(drive);
        std::vector<std::int16_t> levels;
        for (const Transitions::Tick& tick : drive.record)
            levels.push_back(tick.level);
        if (under_way)
            under_way->push_back(c.under_way(drive.record.at(c.step_at)));
        return levels;
    };
    for (const Case& c : cases) {
        std::vector<bool> under_way;
        const std::vector<std::int16_t> unstepped = levels(c, 0.0, &under_way);
        EXPECT_EQ(under_way, std::vector<bool>{true}) << c.name;
        for (const double step : {-3600.0, 3600.0}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << step << " s");
            EXPECT_EQ(levels(c, step, nullptr), unstepped);
        }
    }
}

}  // namespace
}  // namespace ffb
