#include "app/headless.hpp"

namespace ffb {

// A Windows session always has a desktop: the program always runs its tray there.
bool run_headless_if_no_tray(const std::function<void()>&) {
    return false;
}

}  // namespace ffb
