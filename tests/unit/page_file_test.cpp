/*
 * Writes a page, a folder and a file at the size limit into a temporary folder and checks what
 * read_page_file reports for each.
 */
#include "dashboard/page_file.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ffb {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(ReadPageFile, GivesTheBytesOrSaysWhyThereAreNone) {
    const testing::TempFolder folder("ffb_page_");
    fs::create_directories(folder / "dashboard.html.d");
    // The s suffix keeps the string's full length, so the zero byte and the text after it are part
    // of the page; a plain literal would end at the zero.
    const std::string bytes = "<!doctype html>\r\n<p>painel \xc3\xa9</p>\0fim"s;
    std::ofstream(folder / "dashboard.html", std::ios::binary) << bytes;

    const Page page = read_page_file(folder / "dashboard.html");
    EXPECT_EQ(page.found, Page::Found::yes);
    EXPECT_EQ(page.bytes, bytes);
    EXPECT_EQ(read_page_file(folder / "missing.html").found, Page::Found::missing);
    // Anything but a regular file of a sane size is no page.
    EXPECT_EQ(read_page_file(folder / "dashboard.html.d").found, Page::Found::missing);
    // One byte past the limit is refused; cut below to exactly MAX_PAGE_SIZE, the same file is
    // read whole.
    std::ofstream(folder / "large.html", std::ios::binary)
        << std::string(DashboardHandler::MAX_PAGE_SIZE + 1, ' ');
    EXPECT_EQ(read_page_file(folder / "large.html").found, Page::Found::missing);
    fs::resize_file(folder / "large.html", DashboardHandler::MAX_PAGE_SIZE);
    EXPECT_EQ(read_page_file(folder / "large.html").bytes.size(), DashboardHandler::MAX_PAGE_SIZE);
}

}  // namespace
}  // namespace ffb
