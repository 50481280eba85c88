#pragma once

#include <string_view>

namespace ffb {

// The program's version, "MAJOR.MINOR.PATCH": the CMake project's VERSION, which is the build's
// only one. Every place that shows a version (both programs' --version, the page's footer, the
// log, the packages' names) takes it from there.
std::string_view program_version();

}  // namespace ffb
