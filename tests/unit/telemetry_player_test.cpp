/*
 * Tests the replay of recorded telemetry in two layers. play_reads is driven directly with a fake
 * clock, to check when each read is fed and how a stop or a bad record ends it. TelemetryPlayer is
 * then tested with a sink like the one the worker uses: play() returns at once, with an empty text
 * or a refusal, so the tests poll for the effects. The LiveWriter in the sink decides whether the
 * playback or a game holds the State, and the journal shows the order of events.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "telemetry/recording_format.hpp"
#include "telemetry/telemetry_player.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_telemetry_endpoint.hpp"
#include "tests/support/stepping_clock.hpp"

namespace ffb {
namespace {

using testing::FakeClock;

// The section sign in UTF-8. It is a string of its own because a hex escape takes in each hex
// digit that follows: "\xA7BODY" would read the B as part of the number.
const std::string S = "\xC2\xA7";

// The numbers are microseconds from the start of the recording, not gaps between reads.
std::string recording(const std::vector<std::pair<std::uint64_t, std::string>>& reads) {
    std::string text = recording_header();
    for (const auto& [micros, bytes] : reads)
        text += recording_record(micros, bytes);
    return text;
}

// What was fed, and how many seconds of monotonic time after the start.
struct Fed {
    double offset;
    std::string bytes;
};

TEST(PlayReads, EachReadIsFedAtItsRecordedOffsetWhereverTheWallClockGoes) {
    const std::string text =
        recording({{0, "a"}, {250'000, "b"}, {250'000, "c"}, {1'008'000, "d"}});
    FakeClock clock;
    const double start = clock.mono;
    std::vector<Fed> fed;
    RecordingReader reader(text);
    const PlaybackEnd end = play_reads(
        reader, clock, [] { return false; },
        [&](std::string_view bytes) {
            fed.push_back({clock.mono - start, std::string(bytes)});
            // The wall clock jumps back an hour after "a" and forward two hours after "b".
            // Playback timed by it would come late or all at once; "b" must still arrive at 0.25
            // s.
            clock.step_wall(bytes == "a" ? -3600.0 : bytes == "b" ? 7200.0 : 0.0);
        });
    EXPECT_EQ(end, PlaybackEnd::finished);
    // "b" and "c" share the offset 250'000, so "c" follows without a wait and in file order.
    const std::vector<Fed> expected = {{0, "a"}, {0.25, "b"}, {0.25, "c"}, {1.008, "d"}};
    ASSERT_EQ(fed.size(), expected.size());
    for (std::size_t i = 0; i < fed.size(); ++i) {
        EXPECT_NEAR(fed[i].offset, expected[i].offset, 1e-6);  // a microsecond, as recorded
        EXPECT_EQ(fed[i].bytes, expected[i].bytes);
    }
    // It waited in small steps, so a stop is seen within one.
    for (const double pause : clock.sleeps)
        EXPECT_LE(pause, PLAYBACK_STEP + 1e-12);
}

TEST(PlayReads, AStopOrABadRecordEndsItBeforeTheNextRead) {
    FakeClock clock;
    std::vector<std::string> fed;
    const auto feed = [&](std::string_view bytes) { fed.emplace_back(bytes); };

    const std::string text = recording({{0, "a"}, {500'000, "b"}, {900'000, "c"}});
    RecordingReader stopped_reader(text);
    // Asked to stop while waiting for the second read.
    EXPECT_EQ(play_reads(
                  stopped_reader, clock, [&] { return clock.sleeps.size() > 10; }, feed),
              PlaybackEnd::stopped);
    // "a" is due at 0 and is fed without waiting. More than ten sleeps pass before "b" is due at
    // 0.5 s, so the stop is seen during that wait.
    EXPECT_EQ(fed, std::vector<std::string>{"a"});

    fed.clear();
    // The bad record claims 9 bytes, which run through "short", its line break and "30 ", and end
    // where a "1" stands instead of a line break. The reader does not search for the next good
    // record, so "c" is not fed.
    const std::string broken = recording({{0, "a"}, {10, "b"}}) + "20 9\nshort\n30 1\nc\n";
    RecordingReader broken_reader(broken);
    EXPECT_EQ(play_reads(
                  broken_reader, clock, [] { return false; }, feed),
              PlaybackEnd::broken);
    EXPECT_EQ(fed, (std::vector<std::string>{"a", "b"}));
}

// Polls about once a millisecond, for at least five seconds before giving up. The condition runs
// again for the result, so it must be repeatable and free of side effects.
template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 5000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

class PlayerTest : public ::testing::Test {
  protected:
    bool journal_has(std::string_view text) {
        for (const JournalEvent& event : monitor_.journal().events()) {
            if (event.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    // A text that is absent gets the index past the end, so it cannot compare as earlier than
    // another event.
    std::size_t journal_index(std::string_view text) {
        const std::vector<JournalEvent> events = monitor_.journal().events();
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].text.find(text) != std::string::npos)
                return i;
        }
        return events.size();
    }

    // A drive that names its vehicle at once, then waits far longer than any test.
    const std::string long_drive_ =
        recording({{0, "HEADER" + S + "Speed" + S + "VehicleName" + "BODY" + S + "7" + S + "Fendt" +
                           "BODY" + S},
                   {1'000'000'000'000, "BODY" + S + "8" + S + "Fendt"}});

    FakeClock journal_clock_;
    Monitor monitor_{journal_clock_};
    State state_;
    SettingsStore settings_;
    LiveWriter live_;
    // The fourth member is the LiveWriter shared with the game's connection; the last is the
    // recorder, which these tests leave out.
    const TelemetrySink sink_{state_, settings_, monitor_, &live_, nullptr};
    testing::SteppingClock clock_;
    // Declared last so that it is destroyed first, while the sink, the State and the clock its
    // playback uses still exist.
    TelemetryPlayer player_{sink_, clock_};
};

TEST_F(PlayerTest, APlaybackIsOneConnectionFromItsFirstReadToItsReset) {
    FakeClock fast;
    TelemetryPlayer player(sink_, fast);
    ASSERT_EQ(player.play("a.ffbrec", recording({{0, "HEADER" + S + "Speed" + S + "VehicleName"},
                                                 {100'000, "BODY" + S + "5" + S + "Claas"},
                                                 {200'000, "BODY" + S}})),
              "");
    ASSERT_TRUE(eventually([&] { return !player.status().name; }));
    // Both ends are waited for, since the checks below read what the playback leaves behind.
    ASSERT_TRUE(eventually([&] { return live_.holder() == LiveWriter::Holder::none; }));
    EXPECT_TRUE(journal_has("Reproducao iniciada: a.ffbrec"));
    EXPECT_TRUE(journal_has("Veiculo: Claas"));
    EXPECT_TRUE(journal_has("Reproducao terminada: a.ffbrec"));
    // There are two BODY markers but one body: the second marker completes the first body, and
    // nothing follows to complete its own.
    EXPECT_EQ(monitor_.telemetry_bodies(), 1u);
    EXPECT_FALSE(state_.game_connected.load());
    EXPECT_EQ(state_.speed.load(), 0.0);
    EXPECT_EQ(state_.vehicle_name.load(), "");
}

TEST_F(PlayerTest, WhilePlayingItShowsItsPositionAndHoldsTheRecordAgainstResets) {
    ASSERT_EQ(player_.play("long.ffbrec", long_drive_), "");
    // The first read ends in a bare BODY marker, which is what gets the 7 applied. The next read
    // is due after 1'000'000 seconds, over eleven days, so the playback stays in progress.
    ASSERT_TRUE(eventually([&] { return state_.speed.load() == 7.0; }));
    EXPECT_TRUE(state_.game_connected.load());
    EXPECT_EQ(player_.status().name, "long.ffbrec");
    ASSERT_TRUE(eventually([&] { return player_.status().position > 0.0; }));
    EXPECT_NE(player_.play("long.ffbrec", long_drive_), "") << "one playback at a time";

    // The worker's endpoint fails while no game is there: its reset waits for the playback.
    testing::FakeTelemetryEndpoint failing;
    failing.creates = false;
    FakeClock worker_clock;
    telemetry_attempt(sink_, failing, worker_clock);
    // A reset made by the failed attempt would have put the speed back to 0.
    EXPECT_EQ(state_.speed.load(), 7.0);
    EXPECT_TRUE(state_.game_connected.load());

    EXPECT_EQ(player_.stop(), "");
    // stop() only asks; the end is seen when the status loses its name.
    ASSERT_TRUE(eventually([&] { return !player_.status().name; }));
    EXPECT_TRUE(journal_has("Reproducao parada: long.ffbrec"));
    EXPECT_FALSE(state_.game_connected.load());
    EXPECT_EQ(player_.stop(), "Nenhuma gravacao tocando");
}

TEST_F(PlayerTest, AGameThatConnectsStopsThePlaybackAndTakesOver) {
    ASSERT_EQ(player_.play("long.ffbrec", long_drive_), "");
    ASSERT_TRUE(eventually([&] { return state_.speed.load() == 7.0; }));

    testing::FakeTelemetryEndpoint game;
    game.reads = {"HEADER" + S + "Speed" + "BODY" + S + "3" + "BODY" + S};
    bool playing_at_first_read = true;
    double speed_at_first_read = -1;
    game.before_read = [&] {
        // The hook runs before each read, so the negative starting value marks the first call and
        // keeps later ones from overwriting what it saw.
        if (speed_at_first_read < 0) {
            playing_at_first_read = player_.status().name.has_value();
            speed_at_first_read = state_.speed.load();
        }
    };
    FakeClock worker_clock;
    telemetry_attempt(sink_, game, worker_clock);

    EXPECT_FALSE(playing_at_first_read);
    EXPECT_EQ(speed_at_first_read, 0.0) << "the playback ended as a disconnection";
    // The playback has to let go before the game's connection is announced, or its reset could
    // wipe values the game had sent.
    EXPECT_LT(journal_index("Reproducao parada: long.ffbrec"), journal_index("Jogo conectado"));
    // The game's connection ended too; a playback may start again.
    EXPECT_EQ(player_.play("long.ffbrec", long_drive_), "");
}

TEST_F(PlayerTest, PlaybackIsRefusedWhileAGameIsConnectedOrForAFileItCannotRead) {
    // The first line is checked before anything starts: a higher version number and a missing
    // first line give different refusals.
    EXPECT_EQ(player_.play("new.ffbrec", "ffbrec 2\n0 1\na\n"),
              "A gravacao e de uma versao mais nova do programa");
    EXPECT_EQ(player_.play("x.ffbrec", "HEADER" + S), "O arquivo nao e uma gravacao");
    // Takes the hold a connected game would have, without needing an endpoint.
    live_.hold_for_game();
    EXPECT_EQ(player_.play("long.ffbrec", long_drive_),
              "O jogo esta conectado: a reproducao so toca sem o jogo");
    live_.release();
    EXPECT_EQ(player_.status().name, std::nullopt);
}

TEST_F(PlayerTest, ABrokenRecordStopsThePlaybackAndSaysSo) {
    FakeClock fast;
    TelemetryPlayer player(sink_, fast);
    // The record claims 99 bytes and two follow. play() still accepts the file, because records
    // are read as they come due, so the journal is where the failure shows.
    ASSERT_EQ(player.play("broken.ffbrec", recording({{0, "HEADER" + S + "Speed"}}) + "1 99\nx\n"),
              "");
    ASSERT_TRUE(eventually([&] { return journal_has("Reproducao parada: registro invalido"); }));
}

}  // namespace
}  // namespace ffb
