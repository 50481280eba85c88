#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <sstream>
#include <thread>
#include <vector>

#include "ffb/wheel_lifecycle.hpp"
#include "monitor/force_health.hpp"
#include "monitor/force_record.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_wheel.hpp"
#include "tests/support/game_sending.hpp"

// Allocations made by the calling thread, so a test can show that the writer makes none.
namespace {
thread_local std::size_t allocations = 0;
}
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Never inlined: GCC would otherwise take the free() below, met where a built-in new was,
// for a mismatched pair.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace ffb {
namespace {

// Every field is a function of the sequence, so a reader can tell a torn sample.
TickSample sample_for(std::uint64_t seq) {
    const double x = static_cast<double>(seq);
    TickSample s;
    s.time = 1'700'000'000.0 + x * 0.008;
    s.pos = static_cast<std::int32_t>(seq % 65536) - 32768;
    s.velocity = -s.pos;
    s.sum = x * 1e-6;
    s.level = static_cast<std::int16_t>(seq % 32768);
    s.enabled = seq % 2 == 0;
    s.clipped = seq % 3 == 0;
    s.terms = {.spring = x,
               .damper = -x,
               .rpm_vib = x + 1,
               .idle_vib = x + 2,
               .stuck_vib = x + 3,
               .tip_vib = x + 4,
               .field_vib = x + 5,
               .event = x + 6};
    s.telemetry_bodies = seq * 7;
    return s;
}

bool whole(const TickSample& s) {
    const TickSample e = sample_for(s.seq);
    return s.time == e.time && s.pos == e.pos && s.velocity == e.velocity && s.sum == e.sum &&
           s.level == e.level && s.enabled == e.enabled && s.clipped == e.clipped &&
           s.terms == e.terms && s.telemetry_bodies == e.telemetry_bodies;
}

const double ALL = -std::numeric_limits<double>::infinity();

TEST(ForceRecord, ReadersBesideAWriterAtFullSpeedSeeNoTornOrOutOfOrderSample) {
    ForceRecord record;
    constexpr std::uint64_t TICKS = 400'000;
    std::atomic<bool> done{false};
    std::size_t writer_allocations = 0;
    std::thread writer([&] {
        allocations = 0;
        for (std::uint64_t seq = 1; seq <= TICKS; ++seq)
            record.push(sample_for(seq));
        writer_allocations = allocations;
        done = true;
    });

    std::atomic<std::uint64_t> torn{0}, disorder{0}, oversize{0}, reads{0};
    auto reader = [&](bool incremental) {
        std::vector<TickSample> out;
        std::uint64_t since = 0;
        while (!done) {
            out.clear();
            record.read(incremental ? since : 0, ALL, out);
            oversize += out.size() > ForceRecord::RECORD_CAPACITY;
            for (std::size_t i = 0; i < out.size(); ++i) {
                torn += !whole(out[i]);
                // Oldest first, one tick after another, and only news to an incremental reader.
                disorder += (i > 0 && out[i].seq != out[i - 1].seq + 1) || out[i].seq <= since;
            }
            if (incremental && !out.empty())
                since = out.back().seq;
            ++reads;
        }
    };
    std::thread a(reader, true), b(reader, false);
    writer.join();
    a.join();
    b.join();

    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(disorder, 0u);
    EXPECT_EQ(oversize, 0u);
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(writer_allocations, 0u) << "the writer must never allocate";

    // What stays is the newest full ring.
    std::vector<TickSample> out;
    record.read(0, ALL, out);
    ASSERT_EQ(out.size(), ForceRecord::RECORD_CAPACITY);
    EXPECT_EQ(out.front().seq, TICKS - ForceRecord::RECORD_CAPACITY + 1);
    EXPECT_EQ(out.back().seq, TICKS);
    EXPECT_EQ(record.latest(), TICKS);
}

TEST(ForceRecord, ReadsAfterASequenceAndFromATime) {
    ForceRecord record;
    std::vector<TickSample> out;
    record.read(0, ALL, out);
    EXPECT_TRUE(out.empty());
    for (std::uint64_t seq = 1; seq <= 10; ++seq)
        record.push(sample_for(seq));

    record.read(7, ALL, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.front().seq, 8u);
    out.clear();
    record.read(10, ALL, out);
    EXPECT_TRUE(out.empty());
    record.read(0, sample_for(4).time, out);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out.front().seq, 4u);
}

// The clip measure of a tick, through the record the force loop writes: the unclamped sum is
// kept, and only enabled ticks count toward the shares.
TEST(ForceRecord, ClipMeasure) {
    struct Case {
        double sum;
        bool enabled;
        bool clipped;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.98, true, false}, {0.99, true, true}, {-0.99, true, true},
        {1.7, true, true},   {nan, true, false}, {1.7, false, false},
    };
    State state;
    state.game_connected.store(true);
    const SettingsStore settings;
    testing::FakeClock clock;
    Monitor monitor(clock);
    const FfbContext context{state, settings, monitor, clock};
    for (const Case& c : cases) {
        clock.advance(0.008);
        record_tick(context, 500, 0, c.enabled, {.spring = c.enabled ? c.sum : 0.0, .event = 0.0},
                    0);
    }
    std::vector<TickSample> out;
    monitor.forces().read(0, ALL, out);
    ASSERT_EQ(out.size(), std::size(cases));
    for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].clipped, cases[i].clipped);
        EXPECT_EQ(out[i].enabled, cases[i].enabled);
        if (cases[i].enabled && !std::isnan(cases[i].sum)) {
            EXPECT_EQ(out[i].sum, cases[i].sum);
        }
    }
    // Three clipped of the five enabled ticks, in the window and since the game connected.
    const ForceHealth health = force_health(out, clock.mono);
    EXPECT_DOUBLE_EQ(*health.clipped_share, 0.6);
    EXPECT_DOUBLE_EQ(*health.clipped_share_session, 0.6);
    EXPECT_DOUBLE_EQ(health.peak_sum, 1.7);
    EXPECT_TRUE(health.saturating);
}

TEST(ForceRecord, SessionCountsStartOverWhenTheGameConnectsAgain) {
    ForceRecord record;
    auto push = [&](bool connected, bool clipped) {
        record.push({.enabled = true, .clipped = clipped, .game_connected = connected});
    };
    push(true, true);
    push(true, false);
    push(false, true);  // disconnected: not counted, the last session's figures stay
    std::vector<TickSample> out;
    record.read(0, ALL, out);
    EXPECT_EQ(out.back().session_ticks, 2u);
    EXPECT_EQ(out.back().session_clipped, 1u);
    push(true, false);
    out.clear();
    record.read(3, ALL, out);
    EXPECT_EQ(out.back().session_ticks, 1u);
    EXPECT_EQ(out.back().session_clipped, 0u);
}

TEST(TickRecord, HoldsEveryTickAsTheWheelGotIt) {
    State state;
    SettingsStore settings;
    testing::FakeWheel wheel;
    testing::FakeClock clock;
    Monitor monitor(clock);
    FfbWorker worker{{state, settings, monitor, clock}, wheel};
    state.engine_started.store(false);  // three times the weight: full lock goes past full scale
    testing::game_sending(state);
    std::ostringstream out;
    ASSERT_TRUE(ffb_start(worker, out));
    wheel.updates.clear();
    const int positions[] = {32767, 32767, -20000, 32767, 32767};
    wheel.positions.assign(std::begin(positions), std::end(positions));
    settings.change([](SettingValues& values) { values.peso_pct = 100; });
    for (int i = 0; i < 5; ++i) {
        state.enabled.store(i != 3);  // off for one tick, then on again
        ffb_tick(worker.context, *worker.life.device, *worker.tick);
        clock.sleep(0.008);
    }
    std::vector<TickSample> samples;
    monitor.forces().read(0, ALL, samples);
    ASSERT_EQ(samples.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(samples[i].pos, positions[i]);
        EXPECT_EQ(samples[i].velocity, positions[i] - (i ? positions[i - 1] : 0));
        EXPECT_EQ(samples[i].level, wheel.updates[i].level);
        const ForceTerms& t = samples[i].terms;
        EXPECT_EQ(samples[i].sum, t.spring + t.damper + t.rpm_vib + t.idle_vib + t.stuck_vib +
                                      t.tip_vib + t.field_vib + t.event);
    }
    EXPECT_NE(samples[0].terms.damper, 0.0);
    EXPECT_GT(samples[1].terms.spring, 0.0);
    EXPECT_FALSE(samples[3].enabled);
    EXPECT_EQ(samples[3].sum, 0.0);
    EXPECT_EQ(samples[3].level, 0);
    // Switched on again at full lock: the sum clips, but the level kept is the glided one the
    // wheel got, one step above zero, not the full scale the sum asks for.
    EXPECT_TRUE(samples[4].clipped);
    EXPECT_GT(samples[4].level, 0);
    EXPECT_LE(samples[4].level, GLIDE_LEVEL_STEP);
}

}  // namespace
}  // namespace ffb
