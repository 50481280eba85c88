// Files that are not what they seem, planted where the program reads and writes its own.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dashboard/dashboard_handler.hpp"
#include "dashboard/page_file.hpp"
#include "host/file_replace.hpp"
#include "monitor/journal.hpp"
#include "settings/settings_file.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/planted_files_posix.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

using testing::plant;
using testing::Planted;
using testing::returns;

// Gives each test a temporary folder of its own and the settings path in it. folder_ has to stay
// declared before config_, which is built from it.
class PlantedFiles : public ::testing::Test {
  protected:
    testing::TempFolder folder_{"ffb_planted_"};
    fs::path config_ = folder_ / "config.json";
};

// A folder aborted the program; a FIFO blocked it; /dev/zero grew its memory without end.
TEST_F(PlantedFiles, SettingsOrPageThatAreNoRegularFileCountAsMissing) {
    for (const Planted kind : {Planted::folder, Planted::fifo, Planted::dev_zero}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const fs::path page = folder_ / "dashboard.html";
        plant(kind, config_);
        plant(kind, page);

        SettingsDocument document;
        // The load runs inside returns, so that a read that blocks shows up as a failed check; the
        // document must come back equal to a default one.
        EXPECT_TRUE(returns([&document, this] { document = ConfigFile(config_).load(); }));
        EXPECT_EQ(document, SettingsDocument{});

        State state;
        SettingsStore settings(document);
        testing::FakeClock clock;
        Monitor monitor(clock, Monitor::Keeping::nothing);
        ProgramStatus status;
        WheelTasks tasks;
        PlayerActions actions(state, status, tasks, settings, monitor, {});
        // The handler reads the page through the callback at each request, so the planted file is
        // met in handle, not here. The Host sent below carries the same port, 8787.
        const DashboardHandler handler(
            {.actions = &actions, .read_page = [&page] { return read_page_file(page); }}, 8787);
        Request get;
        get.method = "GET";
        get.target = "/";
        get.host = "127.0.0.1:8787";
        Reply reply;
        EXPECT_TRUE(returns([&] { reply = handler.handle(get); }));
        EXPECT_EQ(reply.status, 404u);
        EXPECT_EQ(reply.body, "");

        // Both names are freed, since the next kind is planted at the same two paths.
        fs::remove(config_);
        fs::remove(page);
    }
}

TEST_F(PlantedFiles, ALinkToARegularFileIsReadThrough) {
    // The link's target is relative and resolves against the folder the link is in, so kept.json
    // is found beside config.json.
    std::ofstream(folder_ / "kept.json", std::ios::binary) << R"({"peso_pct": 40})";
    fs::create_symlink("kept.json", config_);
    EXPECT_EQ(ConfigFile(config_).load().general.peso_pct, 40);
}

// A link at the save's temporary name made it write through to the link's target; a FIFO
// there blocked it for good.
TEST_F(PlantedFiles, ALinkOrFifoAtATemporaryNameIsNeitherFollowedNorOpened) {
    const fs::path victim = folder_ / "victim";
    std::ofstream(victim, std::ios::binary) << "untouched";
    const fs::path old_name = folder_ / "config.json.tmp";
    // The name that the draw 42 leads to. The replace_file call below is given 42 as its first
    // draw, so it is sure to meet what is planted here.
    const fs::path drawn = temporary_path_beside(config_, 42);
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        for (const fs::path& name : {old_name, drawn}) {
            if (fifo)
                plant(Planted::fifo, name);
            else
                fs::create_symlink(victim, name);
        }
        SettingsStore settings;
        // The value differs between the passes, 61 with links and 60 with FIFOs, so the text
        // expected in one pass can't be matched by a save from the other.
        settings.change([fifo](SettingValues& values) { values.peso_pct = fifo ? 60 : 61; });
        const std::string text =
            config_file_text(config_snapshot(settings.document()), TEXT_LINE_END);
        EXPECT_TRUE(returns([&] { ConfigFile(config_).save(settings); }));
        EXPECT_EQ(read_file(config_), text);
        bool replaced = false;
        EXPECT_TRUE(returns([&] {
            // The counter lives in the lambda: the first call gives 42, whose name is taken, and a
            // further call gives 43, which leads on to another name.
            replaced = replace_file(config_, "{}", [n = std::uint64_t{42}]() mutable {
                return std::optional<std::uint64_t>(n++);
            });
        }));
        EXPECT_TRUE(replaced);
        EXPECT_EQ(read_file(config_), "{}");

        // symlink_status looks at the entry itself. With a plain status, a config.json that had
        // become a link to a regular file would pass too.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(config_)));
        EXPECT_EQ(read_file(victim), "untouched");
        for (const fs::path& name : {old_name, drawn}) {
            // What was planted must still be there as it was: neither replaced by the save nor
            // cleaned up as a leftover.
            EXPECT_EQ(fs::symlink_status(name).type(),
                      fifo ? fs::file_type::fifo : fs::file_type::symlink);
            fs::remove(name);
        }
    }
}

// A FIFO at the log's ".1" held the log writer at the roll for good; a device there was
// written into.
TEST_F(PlantedFiles, NothingPlantedAtTheLogsTwoNamesBlocksTheLogOrIsWrittenThrough) {
    const fs::path log = folder_ / "ffb_tray.log";
    const fs::path rolled = folder_ / "ffb_tray.log.1";
    const std::string line = "2026-12-15 10:00:00 UTC linha\n";
    std::string full;
    // Stops when one more line would bring the log to LOG_LIMIT or past it, so the append below is
    // the one that makes it roll.
    while (full.size() + line.size() < LOG_LIMIT)
        full += line;
    for (const Planted kind : {Planted::fifo, Planted::dev_zero}) {
        SCOPED_TRACE(static_cast<int>(kind));
        plant(kind, log);
        // Starts as true, so the false expected below can only come from append_to_log.
        bool written = true;
        EXPECT_TRUE(returns([&] { written = append_to_log(log, line); }));
        EXPECT_FALSE(written);
        fs::remove(log);

        // Now the log is a regular, full file and the planted one sits at the name it rolls to,
        // which the roll has to replace.
        std::ofstream(log, std::ios::binary) << full;
        plant(kind, rolled);
        EXPECT_TRUE(returns([&] { written = append_to_log(log, line); }));
        EXPECT_TRUE(written);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(rolled)));
        // Older text first: the rolled file followed by the log must give back every line once and
        // in order, with nothing lost in the roll.
        EXPECT_EQ(read_file(rolled) + read_file(log), full + line);
        fs::remove(log);
        fs::remove(rolled);
    }
}

TEST_F(PlantedFiles, ASaveKeepsThePermissionsOfTheFileItReplaces) {
    // chmod sets the exact mode whatever the umask is; the file as the stream creates it would
    // have only what the umask leaves.
    for (const mode_t mode : {0600, 0640, 0664}) {
        std::ofstream(config_, std::ios::binary) << "{}";
        ASSERT_EQ(::chmod(config_.c_str(), mode), 0);
        ConfigFile(config_).save(SettingsStore());
        struct stat info {};
        ASSERT_EQ(::stat(config_.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also holds, leaving the permissions to
        // compare.
        EXPECT_EQ(info.st_mode & 0777, mode) << std::oct << mode;
        // Shows that the save did write new content; a save that did nothing would keep the
        // permissions as well.
        EXPECT_NE(read_file(config_), "{}");
        fs::remove(config_);
    }
}

}  // namespace
}  // namespace ffb
