#include <windows.h>

#include <cstdio>

#include "app/console.hpp"

namespace ffb {

void answer_on_parent_console() {
    // Output already going somewhere (a pipe, a file) stays where it goes.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE)
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        std::freopen("CONOUT$", "w", stdout);
}

}  // namespace ffb
