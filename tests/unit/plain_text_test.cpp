#include "text/plain_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ffb {
namespace {

TEST(TrimSpace, TakesAsciiWhiteSpaceFromBothEndsOnly) {
    EXPECT_EQ(trim_space(" \t Fendt 942\r\n"), "Fendt 942");
    EXPECT_EQ(trim_space("Fendt  942"), "Fendt  942");
    EXPECT_EQ(trim_space("\v\f"), "");
    EXPECT_EQ(trim_space("\xc2\xa0x"), "\xc2\xa0x");  // a no-break space is no ASCII space
}

TEST(Utf8Sequence, TellsWholeBrokenAndCutCharacters) {
    struct Case {
        const char* bytes;
        std::size_t length, valid;
        char32_t code;
    };
    for (const Case& c : {
             Case{"A", 1, 1, U'A'},
             Case{"\xc2\xa7", 2, 2, U'\u00a7'},
             Case{"\xe3\x81\x82", 3, 3, U'\u3042'},
             Case{"\xf0\x9f\x9a\x9c", 4, 4, U'\U0001f69c'},
             Case{"\xe3\x81", 3, 2, 0},          // cut off by the end: the rest may come
             Case{"\xc0\xaf", 0, 1, 0},          // an overlong lead never starts one
             Case{"\xe0\x80\x80", 3, 1, 0},      // overlong
             Case{"\xed\xa0\x80", 3, 1, 0},      // a surrogate
             Case{"\xf4\x90\x80\x80", 4, 1, 0},  // beyond U+10FFFF
             Case{"\x80", 0, 1, 0},
         }) {
        SCOPED_TRACE(c.bytes);
        const Utf8Sequence sequence = utf8_sequence_at(c.bytes, 0);
        EXPECT_EQ(sequence.length, c.length);
        EXPECT_EQ(sequence.valid, c.valid);
        EXPECT_EQ(sequence.whole(), c.length != 0 && c.length == c.valid);
        if (sequence.whole()) {
            EXPECT_EQ(sequence.code, c.code);
        }
    }
}

TEST(Utf8Cuts, CountAndCutWholeCharactersOnly) {
    const std::string text = "S\xc3\xa3o \xf0\x9f\x9a\x9c";  // "São 🚜"
    EXPECT_EQ(character_count(text), 5u);
    EXPECT_EQ(cut_to_characters(text, 2), "S\xc3\xa3");
    EXPECT_EQ(cut_to_characters(text, 5), text);
    EXPECT_EQ(cut_to_bytes(text, 2), "S");  // not inside the ã
    EXPECT_EQ(cut_to_bytes(text, 3), "S\xc3\xa3");
    EXPECT_EQ(cut_to_bytes(text, 6), "S\xc3\xa3o ");  // not inside the tractor
    EXPECT_EQ(cut_to_bytes(text, 100), text);
}

// What a name from a device looks like once shown: one U+FFFD per stray byte, as /wheels
// writes it.
TEST(ShownAsUtf8, ReplacesEachStrayByteAndKeepsWholeCharacters) {
    const struct {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"Volante \xc3\xa9", "Volante \xc3\xa9"},
        {"a\x80z\xe2\x82", "a\xef\xbf\xbdz\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xf4\x90\x80\x80!", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!"},
        {"\xe2\xc3\xa9\xf5", "\xef\xbf\xbd\xc3\xa9\xef\xbf\xbd"},  // a broken lead, then é
        {"\xf0\x9f\x9a\x9c\xef\xbf\xbd", "\xf0\x9f\x9a\x9c\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(shown_as_utf8(c.bytes), c.shown);
        EXPECT_EQ(is_utf8(c.bytes), std::string(c.bytes) == c.shown);
    }
}

}  // namespace
}  // namespace ffb
