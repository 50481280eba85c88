/*
 * Runs telemetry_attempt against an endpoint that plays scripted reads and a clock that records
 * its sleeps. One attempt creates the endpoint, waits for a client, reads until the script is used
 * up, then leaves the telemetry reset, the endpoint closed and one second slept. Because that
 * reset wipes the values, tests look at them through the before_read hook while the connection
 * lasts, or use rpm_max, which survives it.
 */
#include <gtest/gtest.h>

#include "telemetry/telemetry_loop.hpp"
#include "telemetry/telemetry_stream.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_telemetry_endpoint.hpp"

namespace ffb {
namespace {

using testing::FakeClock;
using testing::FakeTelemetryEndpoint;
using Calls = std::vector<std::string>;

// Every telemetry key away from its reset value, and the stuck timer running.
void fill_telemetry(State& state) {
    // Each value differs from what expect_reset asks for, so a key that the reset forgets shows
    // up. A new telemetry key has to go into both functions, or its missing reset would pass
    // unnoticed.
    state.speed.store(1);
    state.rpm.store(2);
    state.pitch.store(3);
    state.wheel_slip.store(4);
    state.mass.store(5);
    state.total_mass.store(6);
    state.is_on_field.store(true);
    state.engine_started.store(true);
    state.handbrake.store(true);
    state.implement_count.store(7);
    state.gear.store(8);
    state.field_id.store(9);
    state.vehicle_name.store("a");
    state.implement_name.store("b");
    state.cargo_fill_type.store("c");
    state.cargo_fill_level.store(10);
    state.cargo_fill_capacity.store(11);
    // Not the 2400 a new State starts with, so a kept value can be told from one set back to its
    // start.
    state.rpm_max.store(3000);
    state.stuck_since.store(12.0);
    state.game_connected.store(true);
}

// One attempt of the telemetry worker, with the settings at their start values.
void attempt(State& state, TelemetryEndpoint& endpoint, FakeClock& clock, Monitor& monitor) {
    // A new store for each attempt: only State, and the monitor if the caller passes one, carry
    // anything from one attempt to the next.
    SettingsStore settings;
    telemetry_attempt({state, settings, monitor}, endpoint, clock);
}
void attempt(State& state, TelemetryEndpoint& endpoint, FakeClock& clock) {
    // For tests that don't look at the journal or the counts.
    Monitor monitor(clock, Monitor::Keeping::nothing);
    attempt(state, endpoint, clock, monitor);
}

void expect_reset(State& state) {
    EXPECT_EQ(state.speed.load(), 0.0);
    EXPECT_EQ(state.rpm.load(), 0.0);
    EXPECT_EQ(state.pitch.load(), 0.0);
    EXPECT_EQ(state.wheel_slip.load(), 0.0);
    EXPECT_EQ(state.mass.load(), 0.0);
    EXPECT_EQ(state.total_mass.load(), 0.0);
    EXPECT_FALSE(state.is_on_field.load());
    EXPECT_FALSE(state.engine_started.load());
    EXPECT_FALSE(state.handbrake.load());
    EXPECT_EQ(state.implement_count.load(), 0);
    EXPECT_EQ(state.gear.load(), 0);
    EXPECT_EQ(state.field_id.load(), 0);
    EXPECT_EQ(state.vehicle_name.load(), "");
    EXPECT_EQ(state.implement_name.load(), "");
    EXPECT_EQ(state.cargo_fill_type.load(), "");
    EXPECT_EQ(state.cargo_fill_level.load(), 0.0);
    EXPECT_EQ(state.cargo_fill_capacity.load(), 0.0);
    // Empty, not 0.0, since zero is a valid start time for the timer.
    EXPECT_EQ(state.stuck_since.load(), std::nullopt);
    EXPECT_FALSE(state.game_connected.load());
}

TEST(ResetTelemetry, ResetsTheSeventeenKeysTheStuckTimerAndTheConnectionButKeepsRpmMax) {
    State state;
    fill_telemetry(state);
    reset_telemetry(state);
    expect_reset(state);
    EXPECT_EQ(state.rpm_max.load(), 3000.0);
}

TEST(TelemetryAttempt, EachFailureResetsClosesAndPausesOneSecond) {
    const struct {
        bool creates;
        bool client_connects;
        Calls calls;
    } cases[] = {
        {false, true, {"create", "close"}},
        {true, false, {"create", "wait", "close"}},
        {true, true, {"create", "wait", "read", "close"}},
    };
    // The endpoint is closed even when creating it failed, and the client setting of the first row
    // is never reached. In the last row the script is empty, so the first read already ends the
    // connection.
    for (const auto& c : cases) {
        State state;
        fill_telemetry(state);
        FakeTelemetryEndpoint endpoint;
        endpoint.creates = c.creates;
        endpoint.client_connects = c.client_connects;
        FakeClock clock;
        attempt(state, endpoint, clock);
        EXPECT_EQ(endpoint.calls, c.calls);
        expect_reset(state);
        EXPECT_EQ(clock.sleeps, std::vector<double>{1.0});
    }
}

TEST(TelemetryAttempt, StoresEachValueOnceTheSeparatorAfterItArrives) {
    State state;
    FakeTelemetryEndpoint endpoint;
    FakeClock clock;
    // The marker split over "BO" and "DY§" must be joined before it ends the first body and stores
    // its gear, 1. The empty read changes nothing and doesn't end the connection. The last gear,
    // 3, is never stored because no marker follows it.
    endpoint.reads = {"before the first marker",
                      "HEADER§Speed§RPMMax§Gear",
                      "BODY§3§2500§1",
                      "BO",
                      "DY§4§2600§2",
                      "",
                      "BODY§5§2700§3"};
    // connected, speed, rpm_max, gear before each read
    std::vector<std::tuple<bool, double, double, std::int64_t>> seen;
    // Runs before the read that finds the script used up as well, so seven reads give eight rows,
    // and the last row shows what the seventh read stored.
    endpoint.before_read = [&] {
        seen.emplace_back(state.game_connected.load(), state.speed.load(), state.rpm_max.load(),
                          state.gear.load());
    };
    attempt(state, endpoint, clock);
    const std::vector<std::tuple<bool, double, double, std::int64_t>> expected{
        {true, 0, 2400, 0}, {true, 0, 2400, 0}, {true, 0, 2400, 0},
        {true, 3, 2500, 0},  // the gear, the body's last value, waits for the next marker
        {true, 3, 2500, 0},  // "BO" alone is no marker yet
        {true, 4, 2600, 1}, {true, 4, 2600, 1}, {true, 5, 2700, 2},
    };
    EXPECT_EQ(seen, expected);
    // rpm_max, which no reset touches, shows the last body's values up to its last.
    EXPECT_EQ(state.rpm_max.load(), 2700.0);
    expect_reset(state);
    EXPECT_EQ(endpoint.capacities.front(), TELEMETRY_READ_SIZE);
}

TEST(TelemetryAttempt, CountsBodiesAndTellsTheJournal) {
    State state;
    FakeTelemetryEndpoint endpoint;
    FakeClock clock;
    Monitor monitor(clock);
    endpoint.reads = {"HEADER§Speed§VehicleName", "BODY§3§Fendt 942", "BODY§4§Fendt 942",
                      "BODY§5§Valtra"};
    // A message that never ends: dropped once it passes the bound.
    for (std::size_t sent = 0; sent <= TELEMETRY_BUFFER_LIMIT; sent += TELEMETRY_READ_SIZE)
        endpoint.reads.push_back(std::string(TELEMETRY_READ_SIZE, 'x'));
    // The loop above sends more than the limit in total, as it still adds a block when sent equals
    // it. These blocks hold no § and no marker, so they only lengthen the third body's last value.
    attempt(state, endpoint, clock, monitor);

    // A body counts once the marker after it arrives. Three begin, but the third is dropped before
    // its end, which leaves 2 and keeps "Valtra" out of the journal. The second "Fendt 942" adds
    // no line, as the name hasn't changed.
    EXPECT_EQ(monitor.telemetry_bodies(), 2u);
    std::vector<std::string> texts;
    for (const JournalEvent& event : monitor.journal().events())
        texts.push_back(event.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Jogo conectado", "Veiculo: Fendt 942",
                                               "Mensagem de telemetria descartada: passou de 1 MiB",
                                               "Jogo desconectado"}));

    // No connection, nothing to tell.
    FakeTelemetryEndpoint refused;
    refused.client_connects = false;
    attempt(state, refused, clock, monitor);
    EXPECT_EQ(monitor.journal().events().size(), 4u);
}

TEST(TelemetryAttempt, ANewConnectionNeedsANewHeader) {
    State state;
    FakeClock clock;
    FakeTelemetryEndpoint first;
    first.reads = {"HEADER§RPMMaxBODY§2500BODY§"};
    attempt(state, first, clock);
    ASSERT_EQ(state.rpm_max.load(), 2500.0);

    FakeTelemetryEndpoint second;
    // Bodies without a header of their own. If the first connection's field names were still in
    // use, rpm_max would move to 3000 and then 3100; it has to stay at 2500. The closing marker
    // matters in all three scripts, since a body's last value is stored only when the next marker
    // arrives.
    second.reads = {"BODY§3000BODY§3100BODY§"};
    attempt(state, second, clock);
    EXPECT_EQ(state.rpm_max.load(), 2500.0);

    FakeTelemetryEndpoint third;
    third.reads = {"HEADER§RPMMaxBODY§3200BODY§"};
    attempt(state, third, clock);
    EXPECT_EQ(state.rpm_max.load(), 3200.0);
    EXPECT_EQ(clock.sleeps, (std::vector<double>{1.0, 1.0, 1.0}));
}

TEST(TelemetryAttempt, AClientThatSendsNothingLeavesTheKeysAsTheyWere) {
    State state;
    FakeTelemetryEndpoint endpoint;
    FakeClock clock;
    // The three empty reads stand for a client that stays connected but silent. Speed 6 and gear 2
    // must hold through all of them, as the reset belongs to the end of the connection and not to
    // a pause in it.
    endpoint.reads = {"HEADER§Speed§GearBODY§6§2BODY§", "", "", ""};
    std::vector<std::tuple<bool, double, std::int64_t>> seen;
    endpoint.before_read = [&] {
        seen.emplace_back(state.game_connected.load(), state.speed.load(), state.gear.load());
    };
    attempt(state, endpoint, clock);
    EXPECT_EQ(seen, (std::vector<std::tuple<bool, double, std::int64_t>>{
                        {true, 0, 0}, {true, 6, 2}, {true, 6, 2}, {true, 6, 2}, {true, 6, 2}}));
}

}  // namespace
}  // namespace ffb
