#include "dashboard/request_body.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ffb {
namespace {

TEST(ParseRequestBody, RecognisesTheUnicodeEncodings) {
    const std::u16string text16 = u"{\"key\": \"ev_ligar\", \"v\": \"\u00e7\U0001F69C\"}";
    const std::u32string text32 = U"{\"key\": \"ev_ligar\", \"v\": \"\u00e7\U0001F69C\"}";
    const auto bytes16 = [&](bool big, bool bom) {
        std::string out = bom ? (big ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : "";
        for (char16_t unit : text16) {
            const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xff);
            out += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    const auto bytes32 = [&](bool big, bool bom) {
        std::string out;
        const auto put = [&](char32_t unit) {
            for (int k = 0; k < 4; ++k)
                out += static_cast<char>(unit >> (8 * (big ? 3 - k : k)));
        };
        if (bom)
            put(0xFEFF);
        for (char32_t unit : text32)
            put(unit);
        return out;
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

}  // namespace
}  // namespace ffb
