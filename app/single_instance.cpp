/*
 * Lets the first copy start; a second one warns, flushes its output because _Exit may not, and
 * ends.
 */
#include "app/single_instance.hpp"

#include <cstdio>
#include <cstdlib>

namespace ffb {

void ensure_single_instance() {
    if (acquire_instance_mutex())
        return;
    show_warning_box(PRODUCT_TITLE, ALREADY_RUNNING_TEXT);
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace ffb
