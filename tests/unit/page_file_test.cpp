#include "dashboard/page_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace ffb {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(ReadPageFile, GivesTheBytesOrSaysWhyThereAreNone) {
    const fs::path folder =
        fs::temp_directory_path() / ("ffb_page_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder / "dashboard.html.d");
    const std::string bytes = "<!doctype html>\r\n<p>painel \xc3\xa9</p>\0fim"s;
    std::ofstream(folder / "dashboard.html", std::ios::binary) << bytes;

    const Page page = read_page_file(folder / "dashboard.html");
    EXPECT_EQ(page.found, Page::Found::yes);
    EXPECT_EQ(page.bytes, bytes);
    EXPECT_EQ(read_page_file(folder / "missing.html").found, Page::Found::missing);
    EXPECT_EQ(read_page_file(folder / "dashboard.html.d").found, Page::Found::unreadable);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ffb
