/*
 * Pins down the exact text of the two JSON writers, the one-line form and the indented form. Most
 * cases compare against literal text; others parse the output again to show that reals and names
 * survive the trip. The output is ASCII throughout these cases, even for input that is not valid
 * UTF-8.
 */
#include <gtest/gtest.h>

#include <limits>

#include "text/json_writer.hpp"
#include "text/plain_text.hpp"

namespace ffb {
namespace {

using Json = nlohmann::ordered_json;

TEST(WriteJsonLine, WritesEachValueInTheDashboardForm) {
    struct Case {
        Json value;
        const char* expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A real keeps a mark of being real: 2400.0 gets ".0" where the integer 3 does not. Exponents
    // start below 0.0001 and at 1e16, with at least two digits. Infinities and NaN have no JSON
    // form and become null. A character beyond U+FFFF is written as a surrogate pair: U+1F69C less
    // 0x10000 is 0xF69C, whose upper ten bits give d83d and lower ten de9c. Invalid bytes are
    // replaced one by one, so a truncated two-byte tail gives two marks. Object keys keep
    // insertion order, hence "b" before "a".
    const Case cases[] = {
        {Json(0.0), "0.0"},
        {Json(2400.0), "2400.0"},
        {Json(-0.0), "-0.0"},
        {Json(-0.5), "-0.5"},
        {Json(0.1), "0.1"},
        {Json(12.345), "12.345"},
        {Json(0.0001), "0.0001"},
        {Json(0.00001), "1e-05"},
        {Json(1.5e-7), "1.5e-07"},
        {Json(1e15), "1000000000000000.0"},
        {Json(1e16), "1e+16"},
        {Json(1.2345e300), "1.2345e+300"},
        {Json(123456789.125), "123456789.125"},
        {Json(inf), "null"},
        {Json(-inf), "null"},
        {Json(std::numeric_limits<double>::quiet_NaN()), "null"},
        {Json(3), "3"},
        {Json(-42), "-42"},
        {Json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Json(true), "true"},
        {Json(false), "false"},
        {Json(nullptr), "null"},
        {Json(""), R"("")"},
        {Json("a\"b\\c\n\r\t\b\f\x01\x1f\x7f/"), R"("a\"b\\c\n\r\t\b\f\u0001\u001f)"
                                                 "\x7f"
                                                 R"(/")"},
        {Json("Valtra T\xc3\xa9 \xe2\x82\xac"), R"("Valtra T\u00e9 \u20ac")"},
        {Json("\xf0\x9f\x9a\x9c"), R"("\ud83d\ude9c")"},
        // Bytes that are not UTF-8 (a lone continuation, a truncated sequence, an overlong
        // form) still give pure ASCII.
        {Json(std::string("a\x80z\xe2\x82")), R"("a\ufffdz\ufffd\ufffd")"},
        {Json(std::string("\xc0\xaf")), R"("\ufffd\ufffd")"},
        {Json::object(), "{}"},
        {Json::array(), "[]"},
        {Json::array({1, 2.5, "x"}), R"([1, 2.5, "x"])"},
        {Json{{"b", 1}, {"a", Json::object({{"c", Json::array({true, nullptr})}})}},
         R"({"b": 1, "a": {"c": [true, null]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(write_json_line(c.value), c.expected);
    }
}

// The page knows a device's name by what a reply wrote of it; the program compares names as
// shown_as_utf8 gives them, so the two must replace stray bytes alike.
TEST(WriteJsonLine, WritesANameAsItIsShown) {
    // Includes an encoded surrogate, a value above U+10FFFF, and a lead byte cut short by a valid
    // character, which must not be swallowed with the bad byte.
    for (const char* bytes : {"Volante \xc3\xa9", "a\x80z\xe2\x82", "\xc0\xaf\xed\xa0\x80",
                              "\xf4\x90\x80\x80\xf0\x9f\x9a\x9c", "\xe2\xc3\xa9\xff"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Json::parse(write_json_line(Json(bytes))).get<std::string>(),
                  shown_as_utf8(bytes));
    }
}

TEST(WriteJsonLine, RealsReadBackAsTheSameDouble) {
    // 0.1 + 0.2 needs 17 significant digits to read back exactly; 5e-324 is the smallest positive
    // double and the maximum is the other end of the range.
    for (const double value : {0.1 + 0.2, 1.0 / 3.0, 2400.000000000001, 6.02214076e23, 5e-324,
                               std::numeric_limits<double>::max()}) {
        const std::string text = write_json_line(Json(value));
        SCOPED_TRACE(text);
        EXPECT_EQ(Json::parse(text).get<double>(), value);
        // Without a point or an exponent, a reader would take the number for an integer.
        EXPECT_NE(text.find_first_of(".e"), std::string::npos);
    }
}

TEST(WriteJsonIndented, NestsByTwoWithTheGivenLineEnd) {
    // A braced list of pairs that each start with a string becomes an object, so arrays are
    // spelled out with Json::array. Empty containers stay closed on one line, and no line end
    // follows the last brace.
    const Json value{{"a", 1}, {"b", Json::array({true, Json::object()})}, {"c", Json::array()}};
    EXPECT_EQ(write_json_indented(value, "\n"),
              "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    {}\n  ],\n  \"c\": []\n}");
    EXPECT_EQ(write_json_indented(Json{{"a", "\xc3\xa7"}}, "\r\n"),
              "{\r\n  \"a\": \"\\u00e7\"\r\n}");
}

}  // namespace
}  // namespace ffb
