#pragma once

#include <string>
#include <string_view>

#include "text/json.hpp"

namespace ffb {

// Writes JSON as the dashboard and the settings file need it, which nlohmann's dump cannot:
// every character beyond ASCII as a lowercase \u escape (a surrogate pair beyond U+FFFF), and
// reals always with a decimal point or an exponent. A non-finite real is written as null: NaN
// and Infinity are not JSON, and the page's parser would reject the whole reply.

// One line: ", " between members and elements, ": " after a name.
std::string write_json_line(const Json& value);

// Indented by 2, members one per line ending in `line_end`, no line end after the last brace.
std::string write_json_indented(const Json& value, std::string_view line_end);

}  // namespace ffb
