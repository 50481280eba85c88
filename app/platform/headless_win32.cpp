#include <windows.h>

#include "app/headless.hpp"

namespace ffb {

// Windows has no headless mode: the program ends through its tray. Until the tray exists the
// workers run and the process waits; it ends only when it is ended from outside.
void run_headless(const std::function<void()>& on_start) {
    on_start();
    for (;;)
        Sleep(INFINITE);
}

}  // namespace ffb
