#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ffb {

// The XDG autostart entry that runs the program at `executable` with no arguments, or nothing
// when the path cannot be written in one (a control character). The path is always quoted and
// escaped, so no letter of it can become a second argument, a field code or a shell word.
std::optional<std::string> desktop_entry(std::string_view executable);

}  // namespace ffb
