/*
 * Tests how starting with the system is turned on and off through a desktop entry on disk. The
 * fixture points XDG_CONFIG_HOME at a temporary folder, so the entry of whoever runs the tests
 * stays out of reach. An empty message from set_autostart means success, and the tests hold that
 * message against what autostart_enabled reads and what the file contains. They go from plain on
 * and off through foreign, unwritable and planted entries to program paths that cannot be used or
 * no longer exist.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "app/autostart.hpp"
#include "app/desktop_entry.hpp"
#include "host/folders.hpp"
#include "tests/support/planted_files_posix.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// The entry under a temporary XDG_CONFIG_HOME, with the variables put back afterwards.
class Autostart : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before XDG_CONFIG_HOME is overwritten below. A variable that was not set keeps an
        // empty optional, which TearDown turns into unsetenv instead of setting an empty value.
        for (auto& [name, value] : saved_) {
            if (const char* set = std::getenv(name))
                value = set;
        }
        folder_ =
            fs::temp_directory_path() / ("ffb_autostart_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        fs::remove_all(folder_);
    }

    fs::path entry() const { return folder_ / "autostart" / "ffb_tray.desktop"; }

    fs::path folder_;
    const fs::path exe_ = executable_path();
    // HOME is here for the test that moves it; a test that changes another variable has to add it
    // and enlarge the array.
    std::pair<const char*, std::optional<std::string>> saved_[2] = {{"XDG_CONFIG_HOME", {}},
                                                                    {"HOME", {}}};
};

TEST_F(Autostart, OnWritesTheEntryForThisExecutableAndOffRemovesIt) {
    EXPECT_FALSE(autostart_enabled(exe_));
    EXPECT_EQ(set_autostart(true, exe_), "");
    EXPECT_TRUE(autostart_enabled(exe_));
    // The expected text comes from desktop_entry itself: this pins that the file holds exactly
    // that result, not what the format looks like.
    EXPECT_EQ(read_file(entry()), *desktop_entry(exe_.native()));
    // Turning on twice leaves one entry, and nothing else in the folder.
    EXPECT_EQ(set_autostart(true, exe_), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), {}), 1);

    EXPECT_EQ(set_autostart(false, exe_), "");
    EXPECT_FALSE(autostart_enabled(exe_));
    EXPECT_FALSE(fs::exists(entry()));
    // Only the file goes; the autostart folder is shared with other programs' entries.
    EXPECT_TRUE(fs::exists(entry().parent_path()));
    // Off with nothing left to remove still counts as success.
    EXPECT_EQ(set_autostart(false, exe_), "");
}

TEST_F(Autostart, WithoutXdgConfigHomeTheEntryIsUnderHome) {
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", folder_.c_str(), 1);
    EXPECT_EQ(set_autostart(true, exe_), "");
    EXPECT_TRUE(fs::exists(folder_ / ".config" / "autostart" / "ffb_tray.desktop"));
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // Still on, so the entry was found under HOME and not in a folder called "relative" under the
    // working directory.
    EXPECT_TRUE(autostart_enabled(exe_));
    EXPECT_EQ(set_autostart(false, exe_), "");
    EXPECT_FALSE(fs::exists(folder_ / ".config" / "autostart" / "ffb_tray.desktop"));
}

TEST_F(Autostart, AnEntryThatIsNotOursReadsOffIsReplacedByOnAndSurvivesOff) {
    fs::create_directories(entry().parent_path());
    const std::string other = "[Desktop Entry]\nType=Application\nExec=/elsewhere/ffb_tray\n";
    std::ofstream(entry(), std::ios::binary) << other;
    // The name of the file is right but its Exec line gives another path, so it reads as off, and
    // turning off must leave it byte for byte.
    EXPECT_FALSE(autostart_enabled(exe_));
    EXPECT_EQ(set_autostart(false, exe_), "");
    EXPECT_EQ(read_file(entry()), other);

    EXPECT_EQ(set_autostart(true, exe_), "");
    EXPECT_TRUE(autostart_enabled(exe_));
}

TEST_F(Autostart, AFolderThatCannotBeMadeIsAnErrorAndChangesNothing) {
    // A file where the folder should be stops even root, who may write anywhere else.
    std::ofstream(folder_ / "autostart") << "not a folder";
    // The failure has to come back as a message, not as an exception.
    EXPECT_EQ(set_autostart(true, exe_), "Nao foi possivel ativar o inicio com o sistema");
    EXPECT_FALSE(autostart_enabled(exe_));
    EXPECT_EQ(read_file(folder_ / "autostart"), "not a folder");
}

TEST_F(Autostart, AReadOnlyEntryIsAnErrorAndStaysAsItWas) {
    fs::create_directories(entry().parent_path());
    std::ofstream(entry(), std::ios::binary) << "[Desktop Entry]\n";
    // Only the file loses its write permission, not the folder. On POSIX a rename over it would
    // still succeed, so a change to writing through a temporary file has to keep this refusal.
    fs::permissions(entry(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(set_autostart(true, exe_), "Nao foi possivel ativar o inicio com o sistema");
    EXPECT_FALSE(autostart_enabled(exe_));
    EXPECT_EQ(read_file(entry()), "[Desktop Entry]\n");
}

// A FIFO blocked the dashboard's thread for good, /dev/zero grew to gigabytes, a folder gave
// 500: whatever is not a regular file of bounded size is no entry of ours.
TEST_F(Autostart, SomethingPlantedAtTheEntryIsNoEntryOfOursAndNeverBlocks) {
    fs::create_directories(entry().parent_path());
    for (const auto kind :
         {testing::Planted::fifo, testing::Planted::dev_zero, testing::Planted::folder}) {
        SCOPED_TRACE(static_cast<int>(kind));
        testing::plant(kind, entry());
        // Starts as the opposite of what is expected, so that the check below passes only if the
        // call really set it; the "-" further down serves the same end.
        bool enabled = true;
        EXPECT_TRUE(testing::returns([&] { enabled = autostart_enabled(exe_); }));
        EXPECT_FALSE(enabled);
        std::string message = "-";
        EXPECT_TRUE(testing::returns([&] { message = set_autostart(false, exe_); }));
        EXPECT_EQ(message, "");
        // symlink_status looks at the entry itself, where a plain exists would follow the link to
        // /dev/zero. Off has to leave the planted thing in place.
        EXPECT_TRUE(fs::exists(fs::symlink_status(entry())));
        // Makes room for the next kind, since mkfifo and create_symlink fail on a name already
        // taken.
        fs::remove(entry());
    }
    // Our own entry with a tail long past any entry we write.
    std::ofstream(entry(), std::ios::binary)
        << *desktop_entry(exe_.native()) << std::string(1024 * 1024, '#');
    // The file begins with exactly our entry, so a comparison of the beginning alone would read it
    // as on.
    EXPECT_FALSE(autostart_enabled(exe_));
}

TEST_F(Autostart, AProgramFolderThatNoEntryCanRunIsRefusedWithAMessage) {
    // A percent sign at the end, one that forms a field code of the desktop entry format, and a
    // byte that is not UTF-8: 0xE3 opens a sequence of three bytes, but a plain "o" follows.
    for (const char* folder : {"100%", "%f", "Jo\xe3o"}) {
        SCOPED_TRACE(folder);
        const fs::path exe = folder_ / folder / "ffb_tray";
        fs::create_directories(exe.parent_path());
        // The program exists, so the refusal is about its path and not about a missing file, which
        // has a message of its own.
        std::ofstream(exe) << "program";
        EXPECT_EQ(set_autostart(true, exe),
                  "Nao foi possivel ativar o inicio com o sistema: o caminho do programa tem %, um "
                  "caractere de controle ou letras que nao sao UTF-8. Mova o programa para outra "
                  "pasta.");
        EXPECT_FALSE(fs::exists(fs::symlink_status(entry())));
        EXPECT_FALSE(autostart_enabled(exe));
    }
}

// Replaced while running, the program is named by the system with " (deleted)" after its path:
// the entries are judged by the path it was started from.
TEST_F(Autostart, TheEntryFollowsThePathTakenAtStartAndSaysWhenTheProgramIsGone) {
    const fs::path exe = folder_ / "Jogos" / "ffb_tray";
    fs::create_directories(exe.parent_path());
    std::ofstream(exe) << "program";
    EXPECT_EQ(set_autostart(true, exe), "");
    EXPECT_EQ(read_file(entry()), *desktop_entry(exe.native()));
    EXPECT_TRUE(autostart_enabled(exe));

    fs::remove(exe);
    // The path alone is compared, so the entry still reads as on with no program behind it.
    EXPECT_TRUE(autostart_enabled(exe));
    EXPECT_EQ(set_autostart(true, exe),
              "Nao foi possivel ativar o inicio com o sistema: o programa nao esta mais em " +
                  exe.string() + ". Feche-o e abra-o de novo.");
    // The refused call left the earlier entry untouched.
    EXPECT_EQ(read_file(entry()), *desktop_entry(exe.native()));
    // Turning off needs no program file, so an entry left behind can still be removed.
    EXPECT_EQ(set_autostart(false, exe), "");
    EXPECT_FALSE(fs::exists(entry()));
}

}  // namespace
}  // namespace ffb
