#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/browser.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;

// Puts a stand-in xdg-open first on PATH that writes each argument it gets on a line of its own.
class BrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(folder_ / "xdg-open")
            << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \""
            << (folder_ / "args.tmp").string() << "\"\nmv \"" << (folder_ / "args.tmp").string()
            << "\" \"" << (folder_ / "args").string() << "\"\n";
        fs::permissions(folder_ / "xdg-open", fs::perms::owner_all);
        const char* path = getenv("PATH");
        saved_path_ = path ? path : "";
        setenv("PATH", (folder_.path().string() + ":" + saved_path_).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

    std::string arguments_received() {
        for (int i = 0; i < 500 && !fs::exists(folder_ / "args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ostringstream text;
        text << std::ifstream(folder_ / "args").rdbuf();
        return text.str();
    }

    testing::TempFolder folder_{"ffb_browser_"};
    std::string saved_path_;
};

TEST_F(BrowserTest, HandsTheAddressToXdgOpenAsOneArgumentWithoutAShell) {
    const std::string address = "http://127.0.0.1:8787/?config=1&x=$(touch pwned); echo a b";
    open_in_browser(address);
    EXPECT_EQ(arguments_received(), address + "\n");
    EXPECT_FALSE(fs::exists(folder_ / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

}  // namespace
}  // namespace ffb
