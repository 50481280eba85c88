#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/autostart.hpp"
#include "host/folders.hpp"

namespace ffb {
namespace {

const wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t VALUE[] = L"OstravikVelantor";

std::optional<std::wstring> run_value() {
    wchar_t data[4096];
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE, RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

void write_run_value(const std::wstring& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The Run value of the user running the tests, removed before and after.
class Autostart : public ::testing::Test {
  protected:
    void SetUp() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE); }
    void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE); }
};

TEST_F(Autostart, OnWritesTheQuotedPathOfThisProgramAndOffRemovesIt) {
    EXPECT_FALSE(autostart_enabled(executable_path()));
    EXPECT_EQ(set_autostart(true, executable_path()), "");
    EXPECT_EQ(run_value(), L"\"" + executable_path().native() + L"\"");
    EXPECT_TRUE(autostart_enabled(executable_path()));

    EXPECT_EQ(set_autostart(false, executable_path()), "");
    EXPECT_EQ(run_value(), std::nullopt);
    EXPECT_FALSE(autostart_enabled(executable_path()));
    EXPECT_EQ(set_autostart(false, executable_path()), "");
}

TEST_F(Autostart, AValueThatIsNotOursReadsOffSurvivesOffAndIsReplacedByOn) {
    write_run_value(L"\"C:\\Outro\\ffb_tray.exe\"");
    EXPECT_FALSE(autostart_enabled(executable_path()));
    EXPECT_EQ(set_autostart(false, executable_path()), "");
    EXPECT_EQ(run_value(), L"\"C:\\Outro\\ffb_tray.exe\"");

    EXPECT_EQ(set_autostart(true, executable_path()), "");
    EXPECT_TRUE(autostart_enabled(executable_path()));
}

}  // namespace
}  // namespace ffb
