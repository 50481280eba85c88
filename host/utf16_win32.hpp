#pragma once

#include <string>
#include <string_view>

namespace ffb {

// UTF-8 text as the UTF-16 that the wide Windows calls take. Invalid bytes become U+FFFD.
std::wstring utf16_from_utf8(std::string_view text);

}  // namespace ffb
