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
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// The entry under a temporary XDG_CONFIG_HOME, with the variables put back afterwards.
class Autostart : public ::testing::Test {
  protected:
    void SetUp() override {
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
    std::pair<const char*, std::optional<std::string>> saved_[2] = {{"XDG_CONFIG_HOME", {}},
                                                                    {"HOME", {}}};
};

TEST_F(Autostart, OnWritesTheEntryForThisExecutableAndOffRemovesIt) {
    EXPECT_FALSE(autostart_enabled());
    EXPECT_EQ(set_autostart(true), "");
    EXPECT_TRUE(autostart_enabled());
    EXPECT_EQ(read_file(entry()), *desktop_entry(executable_path().native()));
    // Turning on twice leaves one entry, and nothing else in the folder.
    EXPECT_EQ(set_autostart(true), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), {}), 1);

    EXPECT_EQ(set_autostart(false), "");
    EXPECT_FALSE(autostart_enabled());
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_TRUE(fs::exists(entry().parent_path()));
    EXPECT_EQ(set_autostart(false), "");
}

TEST_F(Autostart, WithoutXdgConfigHomeTheEntryIsUnderHome) {
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", folder_.c_str(), 1);
    EXPECT_EQ(set_autostart(true), "");
    EXPECT_TRUE(fs::exists(folder_ / ".config" / "autostart" / "ffb_tray.desktop"));
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_TRUE(autostart_enabled());
    EXPECT_EQ(set_autostart(false), "");
    EXPECT_FALSE(fs::exists(folder_ / ".config" / "autostart" / "ffb_tray.desktop"));
}

TEST_F(Autostart, AnEntryThatIsNotOursReadsOffIsReplacedByOnAndSurvivesOff) {
    fs::create_directories(entry().parent_path());
    const std::string other = "[Desktop Entry]\nType=Application\nExec=/elsewhere/ffb_tray\n";
    std::ofstream(entry(), std::ios::binary) << other;
    EXPECT_FALSE(autostart_enabled());
    EXPECT_EQ(set_autostart(false), "");
    EXPECT_EQ(read_file(entry()), other);

    EXPECT_EQ(set_autostart(true), "");
    EXPECT_TRUE(autostart_enabled());
}

TEST_F(Autostart, AFolderThatCannotBeMadeIsAnErrorAndChangesNothing) {
    // A file where the folder should be stops even root, who may write anywhere else.
    std::ofstream(folder_ / "autostart") << "not a folder";
    EXPECT_EQ(set_autostart(true), "Nao foi possivel ativar o inicio com o sistema");
    EXPECT_FALSE(autostart_enabled());
    EXPECT_EQ(read_file(folder_ / "autostart"), "not a folder");
}

TEST_F(Autostart, AReadOnlyEntryIsAnErrorAndStaysAsItWas) {
    fs::create_directories(entry().parent_path());
    std::ofstream(entry(), std::ios::binary) << "[Desktop Entry]\n";
    fs::permissions(entry(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(set_autostart(true), "Nao foi possivel ativar o inicio com o sistema");
    EXPECT_FALSE(autostart_enabled());
    EXPECT_EQ(read_file(entry()), "[Desktop Entry]\n");
}

}  // namespace
}  // namespace ffb
