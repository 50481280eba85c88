#include <gtest/gtest.h>

#include <filesystem>

#include "telemetry/recording_folder.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

using testing::TempFolder;

TEST(RecordingName, IsTheStartTimeInUtc) {
    // 2026-12-15 18:30:05 UTC
    const double start = 1'797'359'405.75;
    EXPECT_EQ(recording_name(start), "2026-12-15_18-30-05.ffbrec");
    EXPECT_EQ(recording_name(start, 1), "2026-12-15_18-30-05-2.ffbrec");
    EXPECT_TRUE(is_recording_name(recording_name(start, 9)));
}

TEST(RecordingName, OnlyTheProgramsOwnFormIsARecordingName) {
    for (const char* name : {"2026-12-15_18-30-05.ffbrec", "2026-12-15_18-30-05-2.ffbrec",
                             "2026-12-15_18-30-05-10.ffbrec"}) {
        EXPECT_TRUE(is_recording_name(name)) << name;
    }
    for (const char* name :
         {"", ".ffbrec", "..", "../2026-12-15_18-30-05.ffbrec", "x/2026-12-15_18-30-05.ffbrec",
          "2026-12-15_18-30-05.ffbrec/..", "2026-12-15_18-30-05.ffbrec.txt",
          "2026-12-15_18-30-05.txt", "2026-12-15 18-30-05.ffbrec", "2026-12-15_18-30-0a.ffbrec",
          "2026-12-15_18-30-05-.ffbrec", "2026-12-15_18-30-05-100.ffbrec",
          "2026-12-15_18-30-05..ffbrec", "2026-12-15_18-30-05\\x.ffbrec",
          "/tmp/2026-12-15_18-30-05.ffbrec", "config.json"}) {
        EXPECT_FALSE(is_recording_name(name)) << name;
    }
}

TEST(RecordingFolder, ListsItsRecordingsAndAcceptsOnlyTheirNames) {
    TempFolder temp;
    const RecordingFolder folder(temp / "gravacoes");
    EXPECT_EQ(folder.list(), std::vector<FolderFile>{}) << "no folder yet: no recordings";

    const std::optional<std::string> first = folder.create(1'797'359'405.0);
    const std::optional<std::string> second = folder.create(1'797'359'405.0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, "2026-12-15_18-30-05.ffbrec");
    EXPECT_EQ(*second, "2026-12-15_18-30-05-2.ffbrec");
    temp.write("gravacoes/notes.txt", "x");
    std::filesystem::create_directory(temp / "gravacoes" / "2026-01-01_00-00-00.ffbrec");
    const std::filesystem::path outside = temp.write("2026-01-01_00-00-01.ffbrec", "ffbrec 1\n");

    const std::optional<std::vector<FolderFile>> listed = folder.list();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].name, *first);
    EXPECT_EQ((*listed)[1].name, *second);

    EXPECT_EQ(folder.listed(*first), temp / "gravacoes" / *first);
    for (const std::string& name :
         {std::string("notes.txt"), std::string("2026-01-01_00-00-00.ffbrec"),
          std::string("2026-01-01_00-00-01.ffbrec"), "../" + outside.filename().string(),
          outside.string(), std::string("2030-01-01_00-00-00.ffbrec")}) {
        EXPECT_EQ(folder.listed(name), std::nullopt) << name;
    }
}

}  // namespace
}  // namespace ffb
