#include <windows.h>

#include "app/single_instance.hpp"
#include "host/utf16_win32.hpp"

namespace ffb {

void show_warning_box(const char* title, const char* text) {
    // No owner window: the box is the only window this process ever shows, so it is kept on
    // top where the user started the program.
    MessageBoxW(nullptr, utf16_from_utf8(text).c_str(), utf16_from_utf8(title).c_str(),
                MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace ffb
