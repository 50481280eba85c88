/*
 * Checks that replacing a file goes through a temporary file beside the target, and that a
 * temporary name already taken is left as it is. The tests script the numbers behind those names,
 * so a collision can be forced instead of waited for.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "host/file_replace.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

class FileReplace : public ::testing::Test {
  protected:
    // Hands out `numbers` in turn, then nothing.
    static std::function<std::optional<std::uint64_t>()> names(std::vector<std::uint64_t> numbers) {
        // The copied list and the index live in the closure, so a new call to names starts from
        // its own first number; an empty list gives nullopt at once.
        return [numbers, next = std::size_t{0}]() mutable -> std::optional<std::uint64_t> {
            if (next == numbers.size())
                return std::nullopt;
            return numbers[next++];
        };
    }

    testing::TempFolder folder_{"ffb_replace_"};
    fs::path target_ = folder_ / "config.json";
};

TEST_F(FileReplace, TemporaryNamesAreBesideTheTargetAndDifferEachTime) {
    EXPECT_EQ(temporary_path_beside(target_, 0x2a), folder_ / "config.json.000000000000002a.tmp");
    std::set<fs::path> drawn;
    for (int i = 0; i < 16; ++i)
        drawn.insert(temporary_path_beside(target_, unpredictable_number().value()));
    EXPECT_EQ(drawn.size(), 16u);
}

// Someone who guessed the name and put a file there first never gets it written into.
TEST_F(FileReplace, AFileAlreadyAtTheDrawnNameIsNeverOpenedButPassedOver) {
    std::ofstream(target_, std::ios::binary) << "old";
    const fs::path taken = temporary_path_beside(target_, 42);
    std::ofstream(taken, std::ios::binary) << "planted";

    // All three draws hit the taken name and the fourth gives nothing, so the replacement fails
    // with the target still whole.
    EXPECT_FALSE(replace_file(target_, "new", names({42, 42, 42})));
    EXPECT_EQ(read_file(target_), "old");
    EXPECT_FALSE(replace_file(target_, "new", names({})));
    EXPECT_EQ(read_file(target_), "old");

    // 42 is taken, so 43 carries the new text, and its temporary name is gone afterwards.
    EXPECT_TRUE(replace_file(target_, "new", names({42, 43})));
    EXPECT_EQ(read_file(target_), "new");
    EXPECT_EQ(read_file(taken), "planted");
    EXPECT_FALSE(fs::exists(temporary_path_beside(target_, 43)));
}

}  // namespace
}  // namespace ffb
