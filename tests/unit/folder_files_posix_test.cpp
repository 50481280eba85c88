/*
 * Checks that the folder functions refuse symbolic links and fifos, and a folder that is itself a
 * link, while regular files can still be created, listed, read and deleted. Real links and a fifo
 * are made in a temporary folder, and the outcome is read from the return values and from what is
 * left on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/folder_files.hpp"
#include "host/regular_file.hpp"
#include "telemetry/recording_folder.hpp"
#include "tests/support/planted_files_posix.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

using testing::TempFolder;

// A link planted in the recordings' folder under a recording's name: never listed, never read
// through, never deleted nor its target, never written through.
TEST(FolderFiles, ALinkPlantedInTheFolderIsNeverFollowed) {
    TempFolder temp;
    const std::filesystem::path target = temp.write("secret.txt", "ffbrec 1\n0 1\na\n");
    const std::filesystem::path folder = temp / "gravacoes";
    ASSERT_TRUE(make_own_folder(folder));
    const std::filesystem::path link = folder / "2026-12-15_18-30-05.ffbrec";
    std::filesystem::create_symlink(target, link);
    // The target doesn't exist, so a create that followed this link would make that file; the last
    // check looks for it.
    const std::filesystem::path dangling = folder / "2026-12-15_18-30-06.ffbrec";
    std::filesystem::create_symlink(temp / "made_through_link", dangling);

    // An empty list, not nullopt: the folder was read and the links left out. A folder that is
    // itself a link gives nullopt.
    EXPECT_EQ(list_folder_files(folder), std::vector<FolderFile>{});
    EXPECT_EQ(RecordingFolder(folder).listed(link.filename().string()), std::nullopt);
    // The limit is well above the target's 15 bytes, so the refusal comes from the link and not
    // from the size.
    EXPECT_EQ(read_file(link, 1000, Links::refuse), std::nullopt);
    EXPECT_FALSE(delete_own_file(link));
    EXPECT_FALSE(create_new_file(link));
    EXPECT_FALSE(create_new_file(dangling));

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testing::read_file(target), "ffbrec 1\n0 1\na\n");
    EXPECT_FALSE(std::filesystem::exists(temp / "made_through_link"));
}

TEST(FolderFiles, TheFolderItselfMustNotBeALink) {
    TempFolder temp;
    std::filesystem::create_directory(temp / "elsewhere");
    temp.write("elsewhere/2026-12-15_18-30-05.ffbrec", "x");
    std::filesystem::create_directory_symlink(temp / "elsewhere", temp / "gravacoes");
    EXPECT_FALSE(make_own_folder(temp / "gravacoes"));
    EXPECT_EQ(list_folder_files(temp / "gravacoes"), std::nullopt);
}

TEST(FolderFiles, OwnFilesAreReadListedAndDeleted) {
    TempFolder temp;
    const std::filesystem::path file = temp / "a.ffbrec";
    ASSERT_TRUE(create_new_file(file));
    EXPECT_FALSE(create_new_file(file)) << "an existing name is never taken again";
    temp.write("a.ffbrec", "12345");
    testing::plant(testing::Planted::fifo, temp / "fifo");
    EXPECT_EQ(list_folder_files(temp.path()), (std::vector<FolderFile>{{"a.ffbrec", 5}}));
    // The limit is inclusive: five bytes pass with 5, while 4 gives nothing rather than the first
    // four bytes.
    EXPECT_EQ(read_file(file, 5, Links::refuse), "12345");
    EXPECT_EQ(read_file(file, 4, Links::refuse), std::nullopt);
    // Opening a fifo for reading normally blocks until something opens it for writing, so a read
    // that did so would hang here.
    EXPECT_TRUE(testing::returns(
        [&] { EXPECT_EQ(read_file(temp / "fifo", 10, Links::refuse), std::nullopt); }));
    EXPECT_FALSE(delete_own_file(temp / "fifo"));
    EXPECT_TRUE(delete_own_file(file));
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace ffb
