/*
 * Tests the command-line sender without a pipe or real time. A scripted source supplies the input
 * in chosen pieces, and a recording sink notes each write with the time on a fake clock. Live text
 * goes through send_telemetry, either passed on as read or cut into messages and paced. A
 * recording takes two steps: read_recording loads it and refuses what is not one, then
 * send_recording plays it. The argument parser and the help text are checked on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "telemetry/recording_format.hpp"
#include "telemetry/telemetry_message.hpp"
#include "tests/support/fake_clock.hpp"
#include "tools/telemetry_send.hpp"

namespace ffb {
namespace {

using testing::FakeClock;
using Strings = std::vector<std::string>;

// Each call to read() hands out the next scripted piece. After the last one it reports 0, the end
// of the input, or no value when the input is meant to fail.
class ScriptedInput final : public ByteSource {
  public:
    explicit ScriptedInput(std::deque<std::string> reads, bool fails = false)
        : reads_(std::move(reads)), fails_(fails) {}
    std::optional<std::size_t> read(char* into, std::size_t capacity) override {
        if (reads_.empty())
            return fails_ ? std::nullopt : std::optional<std::size_t>(0);
        // The whole piece is removed from the queue even if it is longer than the capacity, so
        // scripted pieces must fit the reader's buffer.
        const std::string bytes = reads_.front().substr(0, capacity);
        reads_.pop_front();
        std::copy(bytes.begin(), bytes.end(), into);
        return bytes.size();
    }

  private:
    std::deque<std::string> reads_;
    bool fails_;
};

// Records each write with the time the clock showed when it began.
class RecordingConnection final : public ByteSink {
  public:
    // After accepted_writes writes it behaves as a lost connection; the default is in effect no
    // limit.
    RecordingConnection(FakeClock& clock, std::size_t accepted_writes = SIZE_MAX)
        : clock_(clock), accepted_writes_(accepted_writes) {}
    bool write(std::string_view bytes) override {
        if (writes.size() == accepted_writes_)
            return false;
        writes.emplace_back(bytes);
        times.push_back(clock_.now());
        // Moves the clock as a slow write would, after the starting time was noted.
        clock_.advance(write_takes);
        return true;
    }
    Strings writes;
    std::vector<double> times;
    double write_takes = 0.0;

  private:
    FakeClock& clock_;
    std::size_t accepted_writes_;
};

TEST(ParseSendArguments, AcceptsARateAndAFileInAnyOrder) {
    const auto both = parse_send_arguments({"--rate", "60", "drive.txt"});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->rate, 60.0);
    EXPECT_EQ(both->file, "drive.txt");
    const auto file_first = parse_send_arguments({"drive.txt", "--rate", "2.5"});
    ASSERT_TRUE(file_first);
    EXPECT_EQ(file_first->rate, 2.5);
    const auto recording = parse_send_arguments({"--gravacao", "a.ffbrec"});
    ASSERT_TRUE(recording);
    EXPECT_TRUE(recording->recording);
    EXPECT_EQ(recording->file, "a.ffbrec");
    const auto none = parse_send_arguments({});
    ASSERT_TRUE(none);
    // No rate is different from a rate of some default: it selects forwarding without pacing.
    EXPECT_FALSE(none->rate);
    EXPECT_EQ(none->file, "");
}

TEST(ParseSendArguments, RefusesWhatItDoesNotUnderstand) {
    // A rate must be a finite number above zero, since the period is its inverse. An empty name is
    // refused because an empty file already means that none was given. A recording carries its own
    // times, so a rate beside it is refused too.
    for (const Strings& arguments :
         std::vector<Strings>{{"--rate"},
                              {"--rate", "0"},
                              {"--rate", "-5"},
                              {"--rate", "fast"},
                              {"--rate", "nan"},
                              {"--rate", "1", "--rate", "2"},
                              {"a.txt", "b.txt"},
                              {"--help"},
                              {"-x"},
                              {""},
                              {"--gravacao"},
                              {"--gravacao", ""},
                              {"--gravacao", "a.ffbrec", "b.txt"},
                              {"--gravacao", "a.ffbrec", "--rate", "2"}}) {
        EXPECT_FALSE(parse_send_arguments(arguments)) << ::testing::PrintToString(arguments);
    }
}

TEST(SendTelemetry, WithoutARateForwardsEachReadAsItComes) {
    FakeClock clock;
    // The second piece cuts a message in two. Without a rate it must go out just as it came, not
    // be held back for the rest.
    ScriptedInput input({"HEADER§Speed", "BODY§1BO", "DY§2"});
    RecordingConnection connection(clock);
    EXPECT_EQ(send_telemetry(input, connection, clock, std::nullopt), SendResult::sent);
    EXPECT_EQ(connection.writes, (Strings{"HEADER§Speed", "BODY§1BO", "DY§2"}));
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(SendTelemetry, WithARateWritesOneMessageEveryPeriodOnAFixedSchedule) {
    FakeClock clock(100.0, 100.0);
    // The reads cut messages anywhere, so with a rate they are joined and split again at the
    // markers, each keeping its line break. The last message has no marker after it and is
    // completed by the end of the input.
    ScriptedInput input({"HEADER§Speed\nBODY§1\nBO", "DY§2\nBODY§3", "\n"});
    RecordingConnection connection(clock);
    connection.write_takes = 0.1;  // a slow write must not delay the messages after it
    EXPECT_EQ(send_telemetry(input, connection, clock, 4.0), SendResult::sent);
    EXPECT_EQ(connection.writes, (Strings{"HEADER§Speed\n", "BODY§1\n", "BODY§2\n", "BODY§3\n"}));
    // At 4 per second the messages are due every 0.25 s from the first. A write takes 0.1 s, so
    // each wait is 0.15 s; waiting a full period after each write would give 100.35 for the
    // second. Multiples of 0.25 are exact in binary, so plain equality holds.
    EXPECT_EQ(connection.times, (std::vector<double>{100.0, 100.25, 100.5, 100.75}));
}

TEST(SendTelemetry, ReportsALostConnectionAndAFailedInput) {
    FakeClock clock;
    ScriptedInput input({"HEADER§Speed", "BODY§1"});
    RecordingConnection closes_after_one(clock, 1);
    EXPECT_EQ(send_telemetry(input, closes_after_one, clock, std::nullopt),
              SendResult::connection_lost);

    // One read with three messages and no line breaks: the third write is the one refused, which
    // checks the paced path as well.
    ScriptedInput paced({"HEADER§SpeedBODY§1BODY§2"});
    RecordingConnection closes_after_two(clock, 2);
    EXPECT_EQ(send_telemetry(paced, closes_after_two, clock, 10.0), SendResult::connection_lost);

    // The header goes out first, but a failed input must not pass for a normal end.
    ScriptedInput broken({"HEADER§Speed"}, true);
    RecordingConnection connection(clock);
    EXPECT_EQ(send_telemetry(broken, connection, clock, std::nullopt), SendResult::input_failed);
}

TEST(SendRecording, WritesEachReadAtItsRecordedTime) {
    FakeClock clock;
    const double start = clock.time;
    const std::string text = recording_header() + recording_record(0, "HEADER§Speed") +
                             recording_record(250'000, "BODY§1") +
                             recording_record(1'250'000, "BODY§2");
    // Read in pieces that cut the records anywhere.
    ScriptedInput input({text.substr(0, 7), text.substr(7, 20), text.substr(27)});
    std::string read;
    ASSERT_EQ(read_recording(input, read), SendResult::sent);
    // The text comes back whole, first line included, because send_recording parses it again.
    EXPECT_EQ(read, text);
    RecordingConnection connection(clock);
    EXPECT_EQ(send_recording(read, connection, clock), SendResult::sent);
    EXPECT_EQ(connection.writes, (Strings{"HEADER§Speed", "BODY§1", "BODY§2"}));
    ASSERT_EQ(connection.times.size(), 3u);
    EXPECT_NEAR(connection.times[0] - start, 0.0, 1e-6);
    EXPECT_NEAR(connection.times[1] - start, 0.25, 1e-6);
    // Offsets count from the start: 1'250'000 means 1.25 s, not 1.25 s after the read at 0.25.
    EXPECT_NEAR(connection.times[2] - start, 1.25, 1e-6);
}

// What is refused is refused on reading, before the sender connects: a connection alone stops
// a playback in the program and starts an armed recording.
TEST(SendRecording, RefusesWhatItCannotPlayOnReadingAndStopsAtABadRecord) {
    const struct {
        std::string text;
        SendResult read;
    } refused[] = {
        {"HEADER§Speed", SendResult::not_a_recording},
        {"", SendResult::not_a_recording},
        {std::string(4096, '\0'), SendResult::not_a_recording},
        {"ffbrec 2\n0 1\na\n", SendResult::newer_recording},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        ScriptedInput input({c.text});
        std::string read;
        EXPECT_EQ(read_recording(input, read), c.read);
    }
    // Failing reads, and an input without end (a device that never stops giving zeros).
    std::string read;
    ScriptedInput failing({recording_header()}, true);
    EXPECT_EQ(read_recording(failing, read), SendResult::input_failed);
    // Fills the buffer on each call and does not report an end, so read_recording must stop at a
    // bound of its own. The result is a failed input rather than the refusal that 4096 zeros get,
    // so the bound comes before the content is judged.
    struct Endless final : ByteSource {
        std::optional<std::size_t> read(char* into, std::size_t capacity) override {
            std::fill_n(into, capacity, '\0');
            return capacity;
        }
    } endless;
    EXPECT_EQ(read_recording(endless, read), SendResult::input_failed);

    // A bad record further on is met while sending: what came before it is sent.
    const std::string broken =
        recording_header() + recording_record(0, "a") + "5 9\nb\n" + recording_record(9, "c");
    // The bad record claims 9 bytes, but only 8 are left after its head, even counting the record
    // for "c".
    ScriptedInput input({broken});
    // Reading accepts it, since it does not check the records further on.
    ASSERT_EQ(read_recording(input, read), SendResult::sent);
    FakeClock clock;
    RecordingConnection connection(clock);
    EXPECT_EQ(send_recording(read, connection, clock), SendResult::broken_recording);
    EXPECT_EQ(connection.writes, Strings{"a"});
}

TEST(SendHelp, ListsEveryFieldTheProgramReadsWithTheFormOfItsValuesInPlainAscii) {
    const std::string help = send_help();
    // Looks for a line break, two spaces, the field and a space, so "Mass" does not match inside
    // "TotalMass", nor "RPM" the start of "RPMMax". Gives the line without its line break, or an
    // empty text if there is none.
    const auto line_of = [&help](std::string_view field) {
        const std::size_t at = help.find("\n  " + std::string(field) + " ");
        return at == std::string::npos ? std::string()
                                       : help.substr(at + 1, help.find('\n', at + 1) - at - 1);
    };
    // Goes through the program's own table, so a field added there without a line in the help
    // fails here.
    for (const TelemetrySetter& setter : TELEMETRY_SETTERS)
        EXPECT_NE(line_of(setter.field), "") << setter.field;
    EXPECT_NE(line_of("IsEngineStarted").find("\"1\" e verdadeiro"), std::string::npos);
    EXPECT_NE(line_of("Speed").find("ponto decimal"), std::string::npos);
    EXPECT_NE(line_of("Gear").find("2.9 vale 2"), std::string::npos);
    // Where char is signed, a byte above 0x7F is negative and would pass the comparison without
    // the cast.
    EXPECT_TRUE(std::all_of(help.begin(), help.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

}  // namespace
}  // namespace ffb
