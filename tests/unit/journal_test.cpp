/*
 * Exercises the journal from memory to disk: events are added under a fake clock, repeats are
 * folded into counted lines, and a bounded list is kept for display while a second queue waits for
 * the log. Events leave that queue either through take_unlogged or through a FileWorker, are
 * formatted by log_line and end in a file. The LogFile tests call append_to_log directly on a
 * private folder to check the size limit, the roll to ".1" and the paths it refuses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "host/local_time.hpp"
#include "monitor/journal.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Each text is different, so no repeat is folded and 250 additions against a capacity of 200 leave
// numbers 50 to 249. The display list and the log queue are bounded separately: taking from the
// queue empties it, and the next take returns just what was added since.
TEST(Journal, KeepsTheLastTwoHundredEventsAndHandsEachToTheLogOnce) {
    testing::FakeClock clock;
    Journal journal(clock);
    for (int i = 0; i < 250; ++i) {
        clock.advance(1.0);
        journal.add("evento " + std::to_string(i));
    }
    const std::vector<JournalEvent> events = journal.events();
    ASSERT_EQ(events.size(), Journal::JOURNAL_CAPACITY);
    EXPECT_EQ(events.front().text, "evento 50");
    EXPECT_EQ(events.back().text, "evento 249");
    EXPECT_EQ(events.back().time, clock.time);

    // The log fell behind: the oldest waiting events were dropped, the newest wait.
    const std::vector<JournalEvent> unlogged = journal.take_unlogged();
    ASSERT_EQ(unlogged.size(), Journal::JOURNAL_CAPACITY);
    EXPECT_EQ(unlogged.front().text, "evento 50");
    journal.add("depois");
    EXPECT_EQ(journal.take_unlogged().size(), 1u);
    EXPECT_TRUE(journal.take_unlogged().empty());
}

TEST(Journal, TheLogGetsEveryEventOnceInOrderFromTheWorker) {
    // The journal is declared outside the worker's block and so outlives it. "antes" is added
    // before log_to and must still reach the file, ahead of the rest. "depois" is added after
    // finish has returned, and must be on disk once the block ends, since the file is read only
    // then. The clock stands at 0.0 throughout, so a single stamp fits every expected line.
    const testing::TempFolder folder("ffb_journal_");
    const fs::path log = folder / "ffb_tray.log";
    testing::FakeClock clock(0.0);
    Journal journal(clock);
    journal.add("antes");
    {
        FileWorker worker;
        journal.log_to(worker, log);
        for (int i = 0; i < 50; ++i)
            journal.add("evento " + std::to_string(i));
        ASSERT_TRUE(worker.finish(std::chrono::seconds(10)));
        journal.add("depois");
    }
    // In the machine's own zone, whatever it is; the stamp's form is tested below.
    const auto line = [](const std::string& text) {
        return log_line({0.0, text}, utc_offset_at(0.0));
    };
    std::string expected = line("antes");
    for (int i = 0; i < 50; ++i)
        expected += line("evento " + std::to_string(i));
    EXPECT_EQ(read_file(log), expected + line("depois"));
}

TEST(Journal, ALogLineIsInLocalTimeWithItsOffset) {
    // 2026-12-18 10:30:00 UTC.
    const JournalEvent event{1797589800.0, "linha"};
    // The offset is in seconds east of UTC and is added before the date is worked out: 5 * 3600 +
    // 1800 turns 10:30 into 16:00. For a negative offset the sign covers hours and minutes
    // together, so -35100 seconds prints as -0945 and gives 00:45 on the same day.
    const struct {
        long offset;
        const char* line;
    } cases[] = {
        {0, "2026-12-18 10:30:00 +0000 linha\n"},
        {-3 * 3600, "2026-12-18 07:30:00 -0300 linha\n"},
        {5 * 3600 + 1800, "2026-12-18 16:00:00 +0530 linha\n"},
        // Across midnight, and a year's end.
        {14 * 3600, "2026-12-19 00:30:00 +1400 linha\n"},
        {-(9 * 3600 + 2700), "2026-12-18 00:45:00 -0945 linha\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(log_line(event, c.offset), c.line) << c.offset;
    EXPECT_EQ(log_line({1798761599.0, "x"}, 3600), "2027-01-01 00:59:59 +0100 x\n");
}

std::vector<std::string> texts(const std::vector<JournalEvent>& events) {
    std::vector<std::string> out;
    for (const JournalEvent& event : events)
        out.push_back(event.text);
    return out;
}

TEST(Journal, ALineSaidAgainWithinAFewSecondsIsCountedWhereItNowStands) {
    testing::FakeClock clock;
    Journal journal(clock);
    // A stream that stalls and resumes, and a wheel report between: the flapping pair stays
    // two lines, each counted and moved after the other as it comes again.
    const std::vector<std::string> said = {"Telemetria parada",       "Telemetria retomada",
                                           "Volante encontrado: G29", "Telemetria parada",
                                           "Telemetria retomada",     "Telemetria parada"};
    // At 1.5 seconds a step, "Telemetria parada" is said at steps 1, 4 and 6, so its gaps are 4.5
    // and 3 seconds, both within the window. Each repeat takes the line from its old place and
    // puts it at the end with a higher count, which leaves the wheel report first.
    for (const std::string& text : said) {
        clock.advance(1.5);
        journal.add(text);
    }
    EXPECT_EQ(texts(journal.events()),
              (std::vector<std::string>{"Volante encontrado: G29", "Telemetria retomada (2x)",
                                        "Telemetria parada (3x)"}));
    EXPECT_EQ(journal.events().back().time, clock.time);
    // The log keeps every saying at its own time, each with the count so far.
    const std::vector<JournalEvent> logged = journal.take_unlogged();
    EXPECT_EQ(texts(logged),
              (std::vector<std::string>{"Telemetria parada", "Telemetria retomada",
                                        "Volante encontrado: G29", "Telemetria parada (2x)",
                                        "Telemetria retomada (2x)", "Telemetria parada (3x)"}));
    // Six sayings were logged, so entry 0 is 7.5 seconds before the clock's present time and entry
    // 5 is at it. Folding a line on display must not restamp entries already queued.
    for (std::size_t i = 0; i < logged.size(); ++i)
        EXPECT_EQ(logged[i].time, clock.time - 1.5 * static_cast<double>(logged.size() - 1 - i));
}

TEST(Journal, TheWindowRunsFromTheLinesLastTimeOnTheMonotonicClock) {
    testing::FakeClock clock;
    Journal journal(clock);
    journal.add("Jogo conectado");
    clock.advance(Journal::REPEAT_WINDOW);
    journal.add("Jogo conectado");  // just within: counted
    clock.advance(Journal::REPEAT_WINDOW + 0.5);
    journal.add("Jogo conectado");  // past it: a line of its own
    // The wall clock set back gives no window, nor takes one away.
    clock.step_wall(-3600.0);
    // By the wall clock this gap would be negative and could pass for a repeat, yet more than the
    // window has really gone by. The later step forwards is the reverse: 3601 seconds by the wall
    // clock, but one real second, so that line is counted.
    clock.advance(Journal::REPEAT_WINDOW + 0.5);
    journal.add("Jogo conectado");
    clock.step_wall(3600.0);
    clock.advance(1.0);
    journal.add("Jogo conectado");
    EXPECT_EQ(
        texts(journal.events()),
        (std::vector<std::string>{"Jogo conectado (2x)", "Jogo conectado", "Jogo conectado (2x)"}));
}

TEST(Journal, ATextFromOutsideCannotBreakALineOrRunLong) {
    testing::FakeClock clock(0.0);
    Journal journal(clock);
    // A line feed, carriage return or escape each becomes one space, so the forged date stays
    // inside the first entry. In the next text a whole separator sequence becomes a single space.
    // Its literals are split because a hex escape would otherwise swallow a following letter such
    // as b.
    journal.add("Veiculo: Fendt\n2026-01-01 00:00:00 UTC falso\r\x1b");
    // NEL, the line and paragraph separators, and a stray byte kept as it came.
    journal.add(
        "a\xc2\x85"
        "b\xe2\x80\xa8"
        "c\xe2\x80\xa9"
        "d\xff\xc3\xa7");
    journal.add("Veiculo: " + std::string(300, 'a') + "\xc3\xa7");
    // The prefix is 9 bytes, so 9 + 189 + 2 = 200 bytes are kept. The next two-byte character
    // would end at 202, past the bound, and is dropped whole.
    journal.add("Veiculo: " + std::string(189, 'b') + "\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7");
    const std::vector<JournalEvent> events = journal.events();
    EXPECT_EQ(log_line(events[0], 0),
              "1970-01-01 00:00:00 +0000 Veiculo: Fendt 2026-01-01 00:00:00 UTC falso  \n");
    EXPECT_EQ(events[1].text, "a b c d\xff\xc3\xa7");
    EXPECT_EQ(events[2].text.size(), Journal::MAX_TEXT);
    // Cut before a character that would straddle the bound, never inside it.
    EXPECT_EQ(events[3].text, "Veiculo: " + std::string(189, 'b') + "\xc3\xa7");
}

class LogFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // A random number in the name keeps test processes running side by side out of each
        // other's folder. TearDown runs even when an ASSERT has ended the test early.
        folder_ = fs::temp_directory_path() / ("ffb_log_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(LogFile, RollsTheOlderHalfOverBeforeReachingTheLimit) {
    const fs::path log = folder_ / "ffb_tray.log";
    std::string lines;
    // Lines are far shorter than 100 bytes, so the loop stops within 100 bytes below the limit and
    // the first append fits without a roll. The next text is 138 bytes long, which must take the
    // total past the limit.
    for (int i = 0; lines.size() < LOG_LIMIT - 100; ++i)
        lines += "2026-12-15 10:00:00 UTC linha " + std::to_string(i) + "\n";
    ASSERT_TRUE(append_to_log(log, lines));
    EXPECT_EQ(read_file(log), lines);
    EXPECT_FALSE(fs::exists(folder_ / "ffb_tray.log.1"));

    const std::string last =
        "2026-12-15 10:00:01 UTC ultima linha\n" + std::string(100, 'x') + "\n";
    ASSERT_TRUE(append_to_log(log, last));
    const std::string older = read_file(folder_ / "ffb_tray.log.1");
    const std::string newer = read_file(log);
    EXPECT_LT(fs::file_size(log), LOG_LIMIT);
    EXPECT_TRUE(older.starts_with("2026-12-15 10:00:00 UTC linha 0\n"));
    EXPECT_TRUE(older.ends_with("\n"));
    EXPECT_TRUE(newer.starts_with("2026-12-15 10:00:00 UTC linha "));
    EXPECT_TRUE(newer.ends_with(last));
    // Joined, the two files give back everything written: the split falls at a line end near the
    // middle and loses or repeats nothing.
    EXPECT_EQ(older + newer, lines + last);
    EXPECT_NEAR(static_cast<double>(older.size()), lines.size() / 2.0, 100.0);

    // The next roll replaces the old ".1".
    ASSERT_TRUE(append_to_log(log, std::string(LOG_LIMIT - newer.size(), 'y') + "\n"));
    // The text just added brings the file to one byte over the limit. The new ".1" starts with
    // what was the start of the current log, so the earlier ".1" was replaced, not added to.
    EXPECT_TRUE(read_file(folder_ / "ffb_tray.log.1").starts_with(newer.substr(0, 40)));
    EXPECT_LT(fs::file_size(log), LOG_LIMIT);
}

TEST_F(LogFile, ALogGrownFarPastTheLimitIsStartedOverUnread) {
    const fs::path log = folder_ / "ffb_tray.log";
    std::ofstream(log) << "antiga\n";
    // Growing the file this way fills the added space with zero bytes, a cheap way to an oversized
    // log.
    fs::resize_file(log, 3 * LOG_LIMIT);
    ASSERT_TRUE(append_to_log(log, "2026-12-15 10:00:00 UTC nova\n"));
    EXPECT_EQ(read_file(log), "2026-12-15 10:00:00 UTC nova\n");
    EXPECT_FALSE(fs::exists(folder_ / "ffb_tray.log.1"));
}

// A link at the log appended the journal into its target; one at ".1" had the roll truncate
// and overwrite its target.
TEST_F(LogFile, ALinkAtEitherNameIsNotFollowed) {
    const fs::path log = folder_ / "ffb_tray.log";
    const fs::path rolled = folder_ / "ffb_tray.log.1";
    const fs::path victim = folder_ / "victim.txt";
    std::ofstream(victim, std::ios::binary) << "intocado\n";
    std::error_code unsupported;
    // The error_code form does not throw, so a system that refuses to create links skips the test
    // instead of failing it.
    fs::create_symlink(victim, log, unsupported);
    if (unsupported)
        GTEST_SKIP() << "no links here: " << unsupported.message();
    EXPECT_FALSE(append_to_log(log, "linha\n"));
    EXPECT_EQ(read_file(victim), "intocado\n");
    fs::remove(log);

    // The log one line short of its limit, so the next line rolls it.
    const std::string line = "2026-12-15 10:00:00 UTC linha\n";
    std::string full;
    // The loop ends once one more line would reach the limit, which makes the append below roll.
    while (full.size() + line.size() < LOG_LIMIT)
        full += line;
    std::ofstream(log, std::ios::binary) << full;
    fs::create_symlink(victim, rolled);
    EXPECT_TRUE(append_to_log(log, line));
    EXPECT_EQ(read_file(victim), "intocado\n");
    // symlink_status looks at the name itself; plain status would follow a link and report its
    // regular target, hiding a link left in place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(rolled)));
    EXPECT_EQ(read_file(rolled) + read_file(log), full + line);
}

TEST_F(LogFile, AnUnwritableLogIsReportedAndLeftAlone) {
    // A missing parent folder is not created, and failure comes back as false, not as an
    // exception.
    EXPECT_FALSE(append_to_log(folder_ / "missing" / "ffb_tray.log", "linha\n"));
    fs::create_directories(folder_ / "ffb_tray.log");  // a folder where the file should be
    EXPECT_FALSE(append_to_log(folder_ / "ffb_tray.log", "linha\n"));
}

}  // namespace
}  // namespace ffb
