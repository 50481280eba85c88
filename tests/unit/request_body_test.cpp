#include "dashboard/request_body.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ffb {
namespace {

// Code units laid out as `size`-byte units in the byte order given; any unit, a lone surrogate
// or one beyond U+10FFFF too.
std::string unit_bytes(std::u32string_view units, int size, bool big_endian) {
    std::string out;
    for (const char32_t unit : units) {
        for (int k = 0; k < size; ++k)
            out += static_cast<char>(unit >> (8 * (big_endian ? size - 1 - k : k)));
    }
    return out;
}

std::u32string utf16_units(std::u16string_view text) {
    return std::u32string(text.begin(), text.end());
}

TEST(ParseRequestBody, RecognisesTheUnicodeEncodings) {
    const std::u32string text16 =
        utf16_units(u"{\"key\": \"ev_ligar\", \"v\": \"\u00e7\U0001F69C\"}");
    const std::u32string text32 = U"{\"key\": \"ev_ligar\", \"v\": \"\u00e7\U0001F69C\"}";
    const auto bytes16 = [&](bool big, bool bom) {
        return unit_bytes(bom ? U"\uFEFF" + text16 : text16, 2, big);
    };
    const auto bytes32 = [&](bool big, bool bom) {
        return unit_bytes(bom ? U"\uFEFF" + text32 : text32, 4, big);
    };
    const std::string utf8 = "{\"key\": \"ev_ligar\", \"v\": \"\xc3\xa7\xf0\x9f\x9a\x9c\"}";
    for (const std::string& body :
         {utf8, "\xEF\xBB\xBF" + utf8, bytes16(false, false), bytes16(true, false),
          bytes16(false, true), bytes16(true, true), bytes32(false, false), bytes32(true, false),
          bytes32(false, true), bytes32(true, true)}) {
        const Json parsed = parse_request_body(body);
        EXPECT_EQ(parsed.value("key", ""), "ev_ligar");
        EXPECT_EQ(parsed.value("v", ""), "\xc3\xa7\xf0\x9f\x9a\x9c");
    }
}

TEST(ParseRequestBody, AnythingButAnObjectIsAnEmptyObject) {
    using namespace std::string_literals;
    for (const std::string& body :
         {""s, "{}"s, "[1, 2]"s, "\"x\""s, "3"s, "null"s, "{\"a\": 1"s, "{\"a\": \"\xff\"}"s,
          "\xFF\xFE{\0"s, "\xFE\xFF\xD8\x00\0}"s, "{\"a\": NaN}"s}) {
        EXPECT_EQ(parse_request_body(body), Json::object());
    }
}

// A unit that is no character is neither replaced nor dropped: the whole body is refused, so a
// value is never taken from a body that was not what it claims to be.
TEST(ParseRequestBody, AUnitThatIsNoCharacterRefusesTheWholeBody) {
    using namespace std::string_literals;
    const auto in_string = [](char32_t unit) { return U"{\"a\": \"x"s + unit + U"\"}"; };
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"UTF-16 lone trail surrogate", unit_bytes(in_string(0xDC00), 2, false)},
        {"UTF-16 lead surrogate before a quote", unit_bytes(in_string(0xD83D), 2, true)},
        {"UTF-16 lead surrogate last", unit_bytes(U"{\"a\": 1}\xD800"s, 2, false)},
        {"UTF-16 odd byte last", unit_bytes(U"{\"a\": 1}", 2, false) + " "},
        {"UTF-32 beyond U+10FFFF", unit_bytes(in_string(0x110000), 4, false)},
        {"UTF-32 surrogate", unit_bytes(in_string(0xD800), 4, true)},
        {"UTF-32 cut unit last", unit_bytes(U"{\"a\": 1}", 4, false) + "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse_request_body(c.body), Json::object());
    }
    // The same bodies with a character in the unit's place are read.
    EXPECT_EQ(parse_request_body(unit_bytes(in_string(0x10FFFF), 4, false)),
              (Json{{"a", "x\xf4\x8f\xbf\xbf"}}));
    EXPECT_EQ(parse_request_body(unit_bytes(U"{\"a\": 1}", 2, false)), (Json{{"a", 1}}));
}

}  // namespace
}  // namespace ffb
