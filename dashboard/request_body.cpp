#include "dashboard/request_body.hpp"

#include <cstdint>
#include <optional>
#include <string>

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

void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

std::uint32_t read_unit(std::string_view b, std::size_t at, int size, bool big_endian) {
    std::uint32_t unit = 0;
    for (int k = 0; k < size; ++k) {
        const auto byte = static_cast<unsigned char>(b[at + (big_endian ? k : size - 1 - k)]);
        unit = (unit << 8) | byte;
    }
    return unit;
}

std::optional<std::string> utf16_to_utf8(std::string_view b, bool big_endian) {
    if (b.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < b.size(); i += 2) {
        std::uint32_t code = read_unit(b, i, 2, big_endian);
        if (code >= 0xd800 && code <= 0xdbff) {
            if (i + 4 > b.size())
                return std::nullopt;
            const std::uint32_t low = read_unit(b, i + 2, 2, big_endian);
            if (low < 0xdc00 || low > 0xdfff)
                return std::nullopt;
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        } else if (code >= 0xdc00 && code <= 0xdfff) {
            return std::nullopt;
        }
        append_utf8(out, code);
    }
    return out;
}

std::optional<std::string> utf32_to_utf8(std::string_view b, bool big_endian) {
    if (b.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < b.size(); i += 4) {
        const std::uint32_t code = read_unit(b, i, 4, big_endian);
        if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return std::nullopt;
        append_utf8(out, code);
    }
    return out;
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
            text = utf16_to_utf8(bytes, detected.encoding == Encoding::utf16be);
            break;
        case Encoding::utf32le:
        case Encoding::utf32be:
            text = utf32_to_utf8(bytes, detected.encoding == Encoding::utf32be);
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
