#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/folders.hpp"
#include "host/utf16_win32.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

TEST(Folders, ExecutableDirIsTheAbsoluteFolderOfThisProgram) {
    const auto dir = ffb::executable_dir();
    EXPECT_TRUE(dir.is_absolute()) << dir;
    EXPECT_TRUE(std::filesystem::exists(dir / "unit_tests.exe")) << dir;
    EXPECT_EQ(ffb::resource_dir(), dir);
}

TEST(Folders, NoRuntimeFolderOnWindows) {
    EXPECT_TRUE(ffb::runtime_dir().empty());
}

TEST(Utf16, ConvertsUtf8Text) {
    const struct {
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"", L""},
        {"Ostravik Velantor", L"Ostravik Velantor"},
        {"O programa ja esta aberto.\nFecha", L"O programa ja esta aberto.\nFecha"},
        {"Jo\xc3\xa3o", L"Jo\u00e3o"},
        {"\xf0\x9f\x9a\x9c", L"\xd83d\xde9c"},  // outside the BMP: a surrogate pair
        {"a\xffz", L"a\ufffdz"},                // an invalid byte is replaced, not dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(ffb::utf16_from_utf8(c.utf8), c.utf16) << c.utf8;
}

// Every file the program opens is opened by std::filesystem::path; on Windows that path is
// wide, and a player's folder may hold letters outside any narrow code page.
class WidePath : public ::testing::Test {
  protected:
    ffb::testing::TempFolder folder_{"ffb_wide_"};
};

TEST_F(WidePath, FileStreamsOpenFilesInAFolderWithNonAsciiLetters) {
    const auto dir = folder_ / u8"Jo\u00e3o" / u8"Jogos" / u8"\u0192fb \u65b9\u5411\u76e4";
    std::filesystem::create_directories(dir);
    const auto file = dir / "config.json";
    {
        std::ofstream out(file, std::ios::binary);
        ASSERT_TRUE(out) << "cannot create " << file;
        out << "{\"enabled\": true}\n";
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\"enabled\": true}\n");

    // The same file as Windows itself names it, so the stream did not write to a mangled
    // narrow name somewhere else.
    const std::wstring wide = (dir / "config.json").wstring();
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(wide.find(L"Jo\u00e3o"), std::wstring::npos);
}

}  // namespace
