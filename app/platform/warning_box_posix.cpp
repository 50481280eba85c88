/*
 * Prints the warning to standard error and returns without waiting.
 */
#include <cstdio>

#include "app/single_instance.hpp"

namespace ffb {

void show_warning_box(const char* title, const char* text) {
    std::fprintf(stderr, "%s: %s\n", title, text);
}

}  // namespace ffb
