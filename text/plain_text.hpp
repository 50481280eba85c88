#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ffb {

// `text` without the ASCII white space at both ends (space, tab, line feed, carriage return,
// form feed, vertical tab).
std::string_view trim_space(std::string_view text);

// The UTF-8 character whose first byte is `bytes[at]`. `length` is how many bytes it must have
// (0 for a byte that never starts one), `valid` how many of them, the first included, are
// present and valid (overlong forms, surrogates and code points beyond U+10FFFF are not), and
// `code` its code point once the character is whole.
struct Utf8Sequence {
    std::size_t length = 0;
    std::size_t valid = 0;
    char32_t code = 0;

    bool whole() const { return length != 0 && valid == length; }
};
Utf8Sequence utf8_sequence_at(std::string_view bytes, std::size_t at);

// Whether every character of `text` is whole, valid UTF-8.
bool is_utf8(std::string_view text);

// The text as a reader is shown it: every byte that begins no whole, valid UTF-8 character
// becomes U+FFFD, one for each such byte, as the JSON writer writes it.
std::string shown_as_utf8(std::string_view text);

// Characters (code points) of a UTF-8 text.
std::size_t character_count(std::string_view text);

// The text cut after `characters` characters, never inside one.
std::string_view cut_to_characters(std::string_view text, std::size_t characters);

// The text cut to at most `bytes` bytes, never inside a character.
std::string_view cut_to_bytes(std::string_view text, std::size_t bytes);

}  // namespace ffb
