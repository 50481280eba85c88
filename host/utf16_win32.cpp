/*
 * Converts UTF-8 to UTF-16 in two calls: the first, given no buffer, only measures, and the second
 * fills a string of exactly that length.
 */
#include "host/utf16_win32.hpp"

#include <windows.h>

namespace ffb {

std::wstring utf16_from_utf8(std::string_view text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

}  // namespace ffb
