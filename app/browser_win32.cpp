#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include "app/browser.hpp"
#include "host/utf16_win32.hpp"

namespace ffb {

void open_in_browser(const std::string& url) {
    ShellExecuteW(nullptr, L"open", utf16_from_utf8(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace ffb
