/*
 * Checks what read_file returns for a plain file, links, a missing name, a fifo, a folder and a
 * device. One test plants them in a temporary folder and runs a table over them, reading each name
 * once with links followed and once with links refused. Each read must return, and must give
 * either the whole content or nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/regular_file.hpp"
#include "tests/support/planted_files_posix.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;

// What each kind of thing at the name reads as, with a link at the name read through and
// refused: only a link differs between the two.
TEST(ReadFile, OnlyALinkAtTheNameTellsTheTwoWaysApart) {
    testing::TempFolder temp;
    temp.write("file", "12345");
    fs::create_symlink(temp / "file", temp / "link");
    fs::create_symlink(temp / "missing", temp / "dangling");
    testing::plant(testing::Planted::fifo, temp / "fifo");
    testing::plant(testing::Planted::folder, temp / "folder");
    testing::plant(testing::Planted::dev_zero, temp / "zero");

    const std::optional<std::string> none;
    // The bound is inclusive: the five bytes of the file are read within 5, while within 4 the
    // result is nothing and not the first four bytes.
    const struct {
        const char* name;
        std::size_t bound;
        std::optional<std::string> followed;
        std::optional<std::string> refused;
    } cases[] = {
        {"file", 5, "12345", "12345"}, {"file", 4, none, none},     {"link", 5, "12345", none},
        {"link", 4, none, none},       {"dangling", 5, none, none}, {"nothing", 5, none, none},
        {"fifo", 5, none, none},       {"folder", 5, none, none},   {"zero", 5, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.bound));
        for (const auto& [links, expected] :
             {std::pair{Links::follow, c.followed}, std::pair{Links::refuse, c.refused}}) {
            // Starts as a text that no case expects, so a read that never assigns its result
            // cannot pass for an empty one.
            std::optional<std::string> read = std::string("not returned");
            EXPECT_TRUE(testing::returns([&] { read = read_file(temp / c.name, c.bound, links); }));
            EXPECT_EQ(read, expected) << (links == Links::follow ? "followed" : "refused");
        }
    }
}

}  // namespace
}  // namespace ffb
