/*
 * Pins down how a recording's file name is built, checked, taken apart and retitled, and how a
 * folder on disk creates, lists and renames such files. The name tests work on strings alone: a
 * start time in seconds becomes a UTC stamp, which may be followed by a number and a title, and
 * the same parts are read back out. The folder test runs as one sequence in a temporary folder,
 * where later steps rely on files that earlier ones created or renamed.
 */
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
    // The fraction of a second is dropped, so 1'797'359'405.75 still gives 18-30-05.
    EXPECT_EQ(recording_name(start), "2026-12-15_18-30-05.ffbrec");
    // The argument counts from zero but the written number does not: 1 gives "-2" and 9 gives
    // "-10". Without it the name has no number.
    EXPECT_EQ(recording_name(start, 1), "2026-12-15_18-30-05-2.ffbrec");
    EXPECT_TRUE(is_recording_name(recording_name(start, 9)));
}

// After the stamp may come a number, then a space and a title. "-10" is accepted and "-100" is
// not, and a title joined to the stamp without the space is refused.
TEST(RecordingName, OnlyTheProgramsOwnFormIsARecordingName) {
    for (const char* name : {"2026-12-15_18-30-05.ffbrec", "2026-12-15_18-30-05-2.ffbrec",
                             "2026-12-15_18-30-05-10.ffbrec", "2026-12-15_18-30-05 Colheita.ffbrec",
                             "2026-12-15_18-30-05-2 Fendt 942, campo 3 (chuva).ffbrec"}) {
        EXPECT_TRUE(is_recording_name(name)) << name;
    }
    // The whole name has to match, so a valid name with a folder before it or "/.." or ".txt"
    // after it fails. The last literal is split because a hex escape takes in all hex digits that
    // follow, and the "a" would otherwise become part of it.
    for (const char* name :
         {"", ".ffbrec", "..", "../2026-12-15_18-30-05.ffbrec", "x/2026-12-15_18-30-05.ffbrec",
          "2026-12-15_18-30-05.ffbrec/..", "2026-12-15_18-30-05.ffbrec.txt",
          "2026-12-15_18-30-05.txt", "2026-12-15 18-30-05.ffbrec", "2026-12-15_18-30-0a.ffbrec",
          "2026-12-15_18-30-05-.ffbrec", "2026-12-15_18-30-05-100.ffbrec",
          "2026-12-15_18-30-05..ffbrec", "2026-12-15_18-30-05\\x.ffbrec",
          "/tmp/2026-12-15_18-30-05.ffbrec", "config.json",
          // A title that could reach out of the folder, or that a file system would take apart.
          "2026-12-15_18-30-05 .ffbrec", "2026-12-15_18-30-05  a.ffbrec",
          "2026-12-15_18-30-05 a/../../x.ffbrec", "2026-12-15_18-30-05 a\\b.ffbrec",
          "2026-12-15_18-30-05 a:b.ffbrec", "2026-12-15_18-30-05 ...ffbrec",
          "2026-12-15_18-30-05 a.ffbrec.ffbrec.txt", "2026-12-15_18-30-05Colheita.ffbrec",
          "2026-12-15_18-30-05 Colhe\xc3\xa7"
          "a.ffbrec"}) {
        EXPECT_FALSE(is_recording_name(name)) << name;
    }
}

// The limit is inclusive: MAX_RECORDING_TITLE characters pass and one more fails. Spaces are
// accepted inside a title but not at its ends.
TEST(RecordingName, ATitleIsBoundedAndPlain) {
    EXPECT_TRUE(is_recording_title(std::string(MAX_RECORDING_TITLE, 'a')));
    EXPECT_TRUE(is_recording_title("Fendt 942 - campo 3 (chuva)"));
    // The NUL case passes its length, 3, because a string built from the bare literal would end at
    // the NUL and test just "a".
    for (const std::string& title :
         {std::string(), std::string(MAX_RECORDING_TITLE + 1, 'a'), std::string(" a"),
          std::string("a "), std::string(".a"), std::string("a."), std::string("a/b"),
          std::string("a\\b"), std::string("a*b"), std::string("a\"b"), std::string("a\tb"),
          std::string("a\0b", 3),
          std::string("colhe\xc3\xa7"
                      "a")}) {
        EXPECT_FALSE(is_recording_title(title)) << title;
    }
}

TEST(RecordingName, ATitleKeepsTheStartAndTheNumber) {
    const RecordingNameParts plain = recording_name_parts("2026-12-15_18-30-05.ffbrec");
    EXPECT_EQ(plain.started, 1'797'359'405.0);
    EXPECT_EQ(plain.title, "");
    const std::string titled = retitled_recording_name("2026-12-15_18-30-05-2.ffbrec", "Colheita");
    EXPECT_EQ(titled, "2026-12-15_18-30-05-2 Colheita.ffbrec");
    EXPECT_EQ(recording_name_parts(titled).started, 1'797'359'405.0);
    EXPECT_EQ(recording_name_parts(titled).title, "Colheita");
    EXPECT_EQ(retitled_recording_name(titled, "Outra"), "2026-12-15_18-30-05-2 Outra.ffbrec");
    // An empty string fails is_recording_title, but here it means that the title is taken off,
    // while the number stays.
    EXPECT_EQ(retitled_recording_name(titled, ""), "2026-12-15_18-30-05-2.ffbrec");
}

TEST(RecordingFolder, ListsItsRecordingsAndAcceptsOnlyTheirNames) {
    TempFolder temp;
    const RecordingFolder folder(temp / "gravacoes");
    // A missing folder gives an empty list, which is not the same as no list: a nullopt would fail
    // this comparison.
    EXPECT_EQ(folder.list(), std::vector<FolderFile>{}) << "no folder yet: no recordings";

    const std::optional<std::string> first = folder.create(1'797'359'405.0);
    // The same start time again must not reuse the first file, so the second name gets the number
    // 2.
    const std::optional<std::string> second = folder.create(1'797'359'405.0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, "2026-12-15_18-30-05.ffbrec");
    EXPECT_EQ(*second, "2026-12-15_18-30-05-2.ffbrec");
    temp.write("gravacoes/notes.txt", "x");
    // A directory with a valid recording name must not be listed, so the name alone does not
    // decide.
    std::filesystem::create_directory(temp / "gravacoes" / "2026-01-01_00-00-00.ffbrec");
    const std::filesystem::path outside = temp.write("2026-01-01_00-00-01.ffbrec", "ffbrec 1\n");

    const std::optional<std::vector<FolderFile>> listed = folder.list();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].name, *first);
    EXPECT_EQ((*listed)[1].name, *second);

    EXPECT_EQ(folder.listed(*first), temp / "gravacoes" / *first);

    // Titled, they still list by start and number.
    ASSERT_TRUE(folder.rename(*first, "2026-12-15_18-30-05 Zebra.ffbrec"));
    ASSERT_TRUE(folder.rename(*second, "2026-12-15_18-30-05-2 Abacate.ffbrec"));
    // The names are chosen so that other orders show up. Sorting by title would put Zebra last,
    // and sorting the names as text would put "-10" before "-2", since '1' comes before '2'.
    temp.write("gravacoes/2026-12-15_18-30-05-10 A.ffbrec", "ffbrec 1\n");
    const std::optional<std::vector<FolderFile>> titled = folder.list();
    ASSERT_TRUE(titled);
    ASSERT_EQ(titled->size(), 3u);
    EXPECT_EQ((*titled)[0].name, "2026-12-15_18-30-05 Zebra.ffbrec");
    EXPECT_EQ((*titled)[1].name, "2026-12-15_18-30-05-2 Abacate.ffbrec");
    EXPECT_EQ((*titled)[2].name, "2026-12-15_18-30-05-10 A.ffbrec");
    EXPECT_FALSE(
        folder.rename("2026-12-15_18-30-05 Zebra.ffbrec", "2026-12-15_18-30-05-10 A.ffbrec"))
        << "never over another recording";
    // A refused rename leaves the source file where it was.
    EXPECT_TRUE(std::filesystem::exists(temp / "gravacoes" / "2026-12-15_18-30-05 Zebra.ffbrec"));
    ASSERT_TRUE(folder.rename("2026-12-15_18-30-05 Zebra.ffbrec", *first));
    ASSERT_TRUE(folder.rename("2026-12-15_18-30-05-2 Abacate.ffbrec", *second));
    std::filesystem::remove(temp / "gravacoes" / "2026-12-15_18-30-05-10 A.ffbrec");
    // The refused names cover a file of another kind, the directory, a recording beside the folder
    // asked for by bare name, by "../" and by its path, and a well-formed name that no file has.
    for (const std::string& name :
         {std::string("notes.txt"), std::string("2026-01-01_00-00-00.ffbrec"),
          std::string("2026-01-01_00-00-01.ffbrec"), "../" + outside.filename().string(),
          outside.string(), std::string("2030-01-01_00-00-00.ffbrec")}) {
        EXPECT_EQ(folder.listed(name), std::nullopt) << name;
    }
}

}  // namespace
}  // namespace ffb
