/*
 * Checks how telemetry text becomes a real number, a 64-bit integer, a boolean or a text of
 * bounded length. Tables pair each input with its expected reading, where an empty optional means
 * the text is refused. Real numbers get extra tests for the sign of zero, for bit-exact agreement
 * with std::from_chars and for independence from the process locale. The integer cases build on
 * the real reading, so they share its syntax and add the limits of the range.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "telemetry/value_conversions.hpp"

namespace ffb {
namespace {

struct RealCase {
    const char* text;
    std::optional<double> expected;
};

// Blanks are accepted around a number but not inside it. The two ends of the range differ: a value
// too small to hold reads as zero, as 1e-400 does, while one too large is refused, as 1e400 is.
const RealCase REAL_CASES[] = {
    {"12.5", 12.5},
    {"-3", -3.0},
    {"+4.25", 4.25},
    {" 7.5 ", 7.5},
    {"\t8\r\n", 8.0},
    {".5", 0.5},
    {"5.", 5.0},
    {"1e3", 1000.0},
    {"2.5E-2", 0.025},
    {"1e+2", 100.0},
    {"1e-400", 0.0},
    {"0.000001e-400", 0.0},
    {"4e-320", 4e-320},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"12,5", std::nullopt},
    {"1.2.3", std::nullopt},
    {"abc", std::nullopt},
    {"12abc", std::nullopt},
    {"+-1", std::nullopt},
    {"--1", std::nullopt},
    {"+", std::nullopt},
    {"1e", std::nullopt},
    {"0x10", std::nullopt},
    {"1 2", std::nullopt},
    // Never a non-finite value: it would poison every force term that reads the key.
    {"nan", std::nullopt},
    {"NaN", std::nullopt},
    {"-nan", std::nullopt},
    {"inf", std::nullopt},
    {"-Infinity", std::nullopt},
    {"1e400", std::nullopt},
    {"-1e400", std::nullopt},
    {"1000000000000000000000e300", std::nullopt},
    // Exponents at the edge of a 64-bit integer (found by fuzzing).
    {"10e9223372036854775807", std::nullopt},
    {"1e9223372036854775807", std::nullopt},
    {"0.01e-9223372036854775807", 0.0},
    {"0.01e-9223372036854775808", 0.0},
};

TEST(RealFromText, ReadsDecimalNumbersOnly) {
    for (const RealCase& c : REAL_CASES) {
        EXPECT_EQ(real_from_text(c.text), c.expected) << '"' << c.text << '"';
    }
}

// Needs its own test because -0.0 == 0.0 is true, so the table's comparison cannot see a lost
// sign.
TEST(RealFromText, AnUnderflowKeepsItsSign) {
    const std::optional<double> tiny = real_from_text("-1e-400");
    ASSERT_TRUE(tiny);
    EXPECT_EQ(*tiny, 0.0);
    EXPECT_TRUE(std::signbit(*tiny));
}

// Short plain decimals take a quicker road than the general parser; both must give the same
// double to the last bit, on either side of the 15 digits where the roads part.
TEST(RealFromText, ReadsPlainDecimalsExactlyAsTheGeneralParser) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937_64 random(20261215);
    for (int n = 0; n < 20000; ++n) {
        // Lengths run from 1 to 18 digits, which puts cases on both sides of 15.
        const int digits = 1 + static_cast<int>(random() % 18);
        std::string text;
        for (int i = 0; i < digits; ++i)
            text.push_back(static_cast<char>('0' + random() % 10));
        // About three texts in four get a point, anywhere from before the first digit to after the
        // last: "123" may become ".123", "1.23" or "123.".
        if (random() % 4 != 0)
            text.insert(random() % (text.size() + 1), 1, '.');
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const std::optional<double> read = real_from_text(text);
        ASSERT_TRUE(read) << text;
        // Comparing bits also catches a wrong sign on zero, which matters below, where "-0" must
        // give -0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected))
            << text;
        const std::optional<double> negative = real_from_text("-" + text);
        ASSERT_TRUE(negative) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*negative), std::bit_cast<std::uint64_t>(-expected))
            << text;
    }
}

TEST(RealFromText, IgnoresAProcessLocaleWithADecimalComma) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the query
    // returned.
    const std::string saved = previous ? previous : "C";
    bool comma = false;
    for (const char* name :
         {"de_DE.UTF-8", "pt_BR.UTF-8", "fr_FR.UTF-8", "de-DE", "German_Germany.1252"}) {
        // Locale names differ between systems, and setlocale returns null for one that is not
        // installed, leaving the locale as it was. The decimal point is checked as well, since the
        // name alone does not prove a comma.
        if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
            comma = true;
            break;
        }
    }
    if (!comma) {
        // A locale without a comma may have been set on the way, so the saved one is put back
        // before skipping.
        std::setlocale(LC_NUMERIC, saved.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    const std::optional<double> point = real_from_text("12.5");
    const std::optional<double> with_comma = real_from_text("12,5");
    // Both readings are taken by now; restoring here keeps the foreign locale away from later
    // tests in the same process.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(point, 12.5);
    EXPECT_EQ(with_comma, std::nullopt);
}

struct IntegerCase {
    const char* text;
    std::optional<std::int64_t> expected;
};

// The range is lopsided because -2^63 is itself a double, while the largest double below 2^63 is
// 2^63 - 1024. Fractions are cut toward zero, so -1.5 gives -1 and -0.5 gives 0.
const IntegerCase INTEGER_CASES[] = {
    {"3", 3},
    {"2.9", 2},
    {"-1.5", -1},
    {"-0.5", 0},
    {" 4 ", 4},
    {"1e2", 100},
    {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    {"9223372036854774784", 9223372036854774784},  // largest double below 2^63
    {"9223372036854775808", std::nullopt},         // 2^63
    {"-9223372036854777856", std::nullopt},        // next double below -2^63
    {"1e30", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {"", std::nullopt},
    {"two", std::nullopt},
    {"2,5", std::nullopt},
};

TEST(IntegerFromText, TruncatesTheRealReadingTowardZeroWhenItFits) {
    for (const IntegerCase& c : INTEGER_CASES) {
        EXPECT_EQ(integer_from_text(c.text), c.expected) << '"' << c.text << '"';
    }
}

// Nothing is trimmed or parsed here, unlike the numbers: " 4 " reads as the integer 4, but " 1" is
// not true.
TEST(BooleanFromText, IsTrueOnlyForTheSingleCharacterOne) {
    EXPECT_TRUE(boolean_from_text("1"));
    for (const char* text : {"0", "true", "True", "1.0", "", " 1", "1 ", "1\n", "01", "2"}) {
        EXPECT_FALSE(boolean_from_text(text)) << '"' << text << '"';
    }
}

// Counts pieces, not bytes: a two-byte letter repeated n times gives 2n bytes.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The bound counts characters, not bytes, so two-byte letters may fill twice as many bytes as
// ASCII. One "a" followed by `bound` two-byte letters is one character too long and loses its last
// letter whole.
TEST(TextFromValue, KeepsAtMostTheBoundInCharactersAndNeverCutsOneInTwo) {
    const std::size_t bound = MAX_TELEMETRY_TEXT;
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"short name", "Fendt 942 Vario \xc3\xa9", "Fendt 942 Vario \xc3\xa9"},
        {"ASCII exactly at the bound", repeated("a", bound), repeated("a", bound)},
        {"ASCII one past", repeated("a", bound + 1), repeated("a", bound)},
        {"control characters", repeated("\x01", 330'000), repeated("\x01", bound)},
        {"two-byte letters exactly at the bound", repeated("\xc3\xa3", bound),
         repeated("\xc3\xa3", bound)},
        {"a two-byte letter across the bound's byte count",
         std::string("a") + repeated("\xc3\xa3", bound),
         std::string("a") + repeated("\xc3\xa3", bound - 1)},
        {"four-byte characters past the bound", repeated("\xf0\x9f\x9a\x9c", bound + 5),
         repeated("\xf0\x9f\x9a\x9c", bound)},
        {"a three-byte character as the one past the bound",
         repeated("x", bound) + "\xe2\x82\xac" + "tail", repeated("x", bound)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_from_value(c.text), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace ffb
