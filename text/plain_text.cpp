#include "text/plain_text.hpp"

#include <utf8.h>

namespace ffb {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Every byte but a continuation byte (10xxxxxx) begins a character.
bool begins_utf8_character(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

std::string_view trim_space(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

Utf8Sequence utf8_sequence_at(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return {1, 1, lead};
    // Length of the sequence, the bits the lead byte holds and the range of the second byte,
    // which excludes overlong forms, surrogates and code points beyond U+10FFFF.
    std::size_t length = 0;
    char32_t code = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {0, 1, 0};
    }
    std::size_t next = at + 1;
    for (; next < at + length && next < bytes.size(); ++next) {
        const auto byte = static_cast<unsigned char>(bytes[next]);
        if (byte < low || byte > high)
            break;
        code = (code << 6) | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {length, next - at, code};
}

bool is_utf8(std::string_view text) {
    return utf8::is_valid(text);
}

std::string shown_as_utf8(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (;;) {
        const std::size_t invalid = utf8::find_invalid(text);
        shown += text.substr(0, invalid);
        if (invalid == std::string_view::npos)
            return shown;
        // One replacement per byte, not one per broken sequence as utfcpp's replace_invalid
        // gives: the names that replies have shown so far must still match.
        shown += "\xef\xbf\xbd";
        text.remove_prefix(invalid + 1);
    }
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        count += begins_utf8_character(c) ? 1 : 0;
    return count;
}

std::string_view cut_to_characters(std::string_view text, std::size_t characters) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (begins_utf8_character(text[at]) && ++count > characters)
            return text.substr(0, at);
    }
    return text;
}

std::string_view cut_to_bytes(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && !begins_utf8_character(text[end]))
        --end;
    return text.substr(0, end);
}

}  // namespace ffb
