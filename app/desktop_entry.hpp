#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ffb {

// The XDG autostart entry that runs the program at `executable` with no arguments, or nothing
// when the path cannot be written in one that desktops run: a control character, a % (which
// GLib's launcher reads as a field code even when doubled inside quotes) or bytes that are not
// UTF-8 (an entry is UTF-8 text). The path is always quoted and escaped, so no letter of it can
// become a second argument or a shell word.
std::optional<std::string> desktop_entry(std::string_view executable);

}  // namespace ffb
