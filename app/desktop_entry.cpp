#include "app/desktop_entry.hpp"

#include "text/plain_text.hpp"

namespace ffb {

namespace {

// An Exec argument in double quotes, in which ", `, $ and \ take a backslash.
std::string quoted_argument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// Values of the string type read \\ as one backslash before the Exec rules apply, so every
// backslash of the quoted argument is written twice.
std::string string_value(std::string_view text) {
    std::string value;
    for (const char c : text) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

}  // namespace

std::optional<std::string> desktop_entry(std::string_view executable) {
    if (executable.empty() || !is_utf8(executable))
        return std::nullopt;
    for (const char c : executable) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '%')
            return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Ostravik Velantor\n"
           "Comment=Force feedback do volante a partir da telemetria do jogo\n"
           "Exec=" +
           string_value(quoted_argument(executable)) +
           "\n"
           "Terminal=false\n";
}

}  // namespace ffb
