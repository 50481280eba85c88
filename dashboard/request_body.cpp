#include "dashboard/request_body.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include <utf8.h>

namespace ffb {

namespace {

enum class Encoding { utf8, utf16le, utf16be, utf32le, utf32be };

struct Detected {
    Encoding encoding;
    std::size_t bom_size;
};

// A JSON text starts with two ASCII characters or one followed by nothing, so the zero bytes
// among the first four tell the encoding when there is no byte-order mark.
Detected detect_encoding(std::string_view b) {
    const auto starts = [&](std::string_view prefix) { return b.starts_with(prefix); };
    using namespace std::string_view_literals;
    if (starts("\x00\x00\xFE\xFF"sv))
        return {Encoding::utf32be, 4};
    if (starts("\xFF\xFE\x00\x00"sv))
        return {Encoding::utf32le, 4};
    if (starts("\xFE\xFF"sv))
        return {Encoding::utf16be, 2};
    if (starts("\xFF\xFE"sv))
        return {Encoding::utf16le, 2};
    if (starts("\xEF\xBB\xBF"sv))
        return {Encoding::utf8, 3};
    if (b.size() >= 4) {
        if (b[0] == 0)
            return {b[1] != 0 ? Encoding::utf16be : Encoding::utf32be, 0};
        if (b[1] == 0)
            return {b[2] != 0 || b[3] != 0 ? Encoding::utf16le : Encoding::utf32le, 0};
    } else if (b.size() == 2) {
        if (b[0] == 0)
            return {Encoding::utf16be, 0};
        if (b[1] == 0)
            return {Encoding::utf16le, 0};
    }
    return {Encoding::utf8, 0};
}

// The body's code units of `Unit`'s size in the byte order given; none when the bytes do not
// split into whole units.
template <class Unit>
std::optional<std::basic_string<Unit>> read_units(std::string_view b, bool big_endian) {
    constexpr std::size_t size = sizeof(Unit);
    if (b.size() % size != 0)
        return std::nullopt;
    std::basic_string<Unit> units;
    units.reserve(b.size() / size);
    for (std::size_t at = 0; at < b.size(); at += size) {
        std::uint32_t unit = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const auto byte = static_cast<unsigned char>(b[at + (big_endian ? k : size - 1 - k)]);
            unit = (unit << 8) | byte;
        }
        units += static_cast<Unit>(unit);
    }
    return units;
}

// A lone surrogate, or a code point beyond U+10FFFF, makes the whole body undecodable, as
// malformed UTF-8 is to the JSON parser: nothing of it is replaced and then taken as meant.
template <class Unit>
std::optional<std::string> to_utf8(std::string_view b, bool big_endian) {
    const std::optional<std::basic_string<Unit>> units = read_units<Unit>(b, big_endian);
    if (!units)
        return std::nullopt;
    try {
        if constexpr (sizeof(Unit) == 2)
            return utf8::utf16to8(*units);
        else
            return utf8::utf32to8(*units);
    } catch (const utf8::exception&) {
        return std::nullopt;
    }
}

}  // namespace

Json parse_request_body(std::string_view bytes) {
    const Detected detected = detect_encoding(bytes);
    bytes.remove_prefix(detected.bom_size);
    std::optional<std::string> text;
    switch (detected.encoding) {
        case Encoding::utf8:
            text = std::string(bytes);  // the JSON parser itself rejects malformed UTF-8
            break;
        case Encoding::utf16le:
        case Encoding::utf16be:
            text = to_utf8<char16_t>(bytes, detected.encoding == Encoding::utf16be);
            break;
        case Encoding::utf32le:
        case Encoding::utf32be:
            text = to_utf8<char32_t>(bytes, detected.encoding == Encoding::utf32be);
            break;
    }
    if (!text)
        return Json::object();
    Json document = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object())
        return Json::object();
    return document;
}

}  // namespace ffb
