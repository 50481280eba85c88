#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"

namespace ffb {
namespace {

using Pieces = std::vector<std::string>;
using namespace std::string_literals;

TEST(DecodeUtf8DroppingInvalid, KeepsValidTextDropsInvalidBytesAndHoldsACutOffCharacter) {
    const struct {
        std::string bytes;
        std::string text;
        std::size_t left = 0;
    } cases[] = {
        {"plain ASCII\n"s, "plain ASCII\n"s},
        {"nul\0inside"s, "nul\0inside"s},
        {"\xC2\xA7 \xE2\x82\xAC \xF0\x9F\x9A\x9C"s, "\xC2\xA7 \xE2\x82\xAC \xF0\x9F\x9A\x9C"s},
        {"a\x80"s
         "b\xBF"s,
         "ab"s},  // stray continuation bytes
        {"\xC0\x80\xC1\xBF"s
         "x"s,
         "x"s},  // overlong two-byte forms
        {"\xE0\x80\xAF"s
         "x"s,
         "x"s},  // overlong three-byte form
        {"\xED\xA0\x80"s
         "x"s,
         "x"s},  // a surrogate
        {"\xF4\x90\x80\x80"s
         "x"s,
         "x"s},  // beyond U+10FFFF
        {"\xF5\xFF"s
         "x"s,
         "x"s},  // bytes that never start a sequence
        {"\xE2\x82"s
         "A"s,
         "A"s},                          // a cut sequence: the byte that broke it stays
        {"\xE2\xC2\xA7"s, "\xC2\xA7"s},  // ... even when it starts a sequence itself
        // Cut off by the end, a character waits for the rest; a broken one does not.
        {"end\xC2"s, "end"s, 1},
        {"end\xF0\x9F\x9A"s, "end"s, 3},
        {"end\xE0\x80"s, "end"s},
        {"end\xC2\xC2"s, "end"s, 1},
        {"\xA7"s
         "start"s,
         "start"s},  // the second half of a § alone
    };
    for (const auto& c : cases) {
        std::string text = "kept:";
        EXPECT_EQ(decode_utf8_dropping_invalid(c.bytes, text), c.left)
            << testing::PrintToString(c.bytes);
        EXPECT_EQ(text, "kept:" + c.text) << testing::PrintToString(c.bytes);
    }
}

TEST(CutMessages, CutsBeforeEveryMarkerAndKeepsTheLastPiece) {
    const struct {
        std::string buffer;
        Pieces messages;
        std::string rest;
    } cases[] = {
        {"", {}, ""},
        {"no marker at all", {}, "no marker at all"},
        {"BODY§1", {}, "BODY§1"},
        {"HEADER§a§bBODY§1\nBODY§2", {"HEADER§a§b", "BODY§1\n"}, "BODY§2"},
        {"junk HEADER§aBODY§", {"junk ", "HEADER§a"}, "BODY§"},
        {"BODY§BODY§BODY§x", {"BODY§", "BODY§"}, "BODY§x"},
        {"xBODY§1HEADER§", {"x", "BODY§1"}, "HEADER§"},
        {"body§ Body§ HEADER BODY", {}, "body§ Body§ HEADER BODY"},
        {"BODY§a§HEADER§§", {"BODY§a§"}, "HEADER§§"},
    };
    for (const auto& c : cases) {
        std::string buffer = c.buffer;
        EXPECT_EQ(cut_messages(buffer), c.messages) << c.buffer;
        EXPECT_EQ(buffer, c.rest) << c.buffer;
    }
}

std::vector<std::string> receive_all(TelemetryStream& stream, const Pieces& reads) {
    Pieces messages;
    for (const std::string& read : reads) {
        for (std::string& message : stream.receive(read))
            messages.push_back(std::move(message));
    }
    return messages;
}

TEST(TelemetryStream, FindsAMarkerWhoseCharactersArriveInSeveralReads) {
    TelemetryStream stream;
    EXPECT_EQ(receive_all(stream, {"HEADER§Speed", "BO", "DY§1", "HEA", "DER§Gear", "BODY§2"}),
              (Pieces{"HEADER§Speed", "BODY§1", "HEADER§Gear"}));
    EXPECT_EQ(stream.buffer(), "BODY§2");
}

// A § split between two reads was dropped: its marker was lost and the next value joined the
// one before (speed 10.53, no gear).
TEST(TelemetryStream, ASectionSignSplitAtAnyByteLeavesEveryValueOnItsField) {
    const std::string bytes = "HEADER§Speed§Gear§VehicleNameBODY§10.5§3§Trator SãoBODY§";
    for (std::size_t at = 0; at <= bytes.size(); ++at) {
        SCOPED_TRACE(at);
        TelemetryStream stream;
        State state;
        HeaderFields header;
        for (const std::string& message :
             receive_all(stream, {bytes.substr(0, at), bytes.substr(at)}))
            header = apply_telemetry_message(state, message, std::move(header));
        EXPECT_EQ(state.speed.load(), 10.5);
        EXPECT_EQ(state.gear.load(), 3);
        EXPECT_EQ(state.vehicle_name.load(), "Trator São");
    }
}

// However the stream falls into reads, one byte each included, it decodes as if it came whole;
// invalid bytes are dropped wherever they fall.
TEST(TelemetryStream, DecodesTheSameWhereverTheReadsFall) {
    const std::string bytes =
        "HEADER§Gear\xFF§VehicleName§x\xE2\x82"
        "BODY\xC2\xC2§1§\xF0\x9F\x9A\x9C\xF0\x9F"
        "BODY§2\xED\xA0\x80¶€BODY§";
    TelemetryStream whole;
    const Pieces expected = receive_all(whole, {bytes});
    ASSERT_EQ(expected,
              (Pieces{"HEADER§Gear§VehicleName§x", "BODY§1§\xF0\x9F\x9A\x9C", "BODY§2¶€"}));
    for (std::size_t at = 0; at <= bytes.size(); ++at) {
        for (std::size_t second = at; second <= bytes.size(); ++second) {
            TelemetryStream stream;
            EXPECT_EQ(receive_all(stream, {bytes.substr(0, at), bytes.substr(at, second - at),
                                           bytes.substr(second)}),
                      expected)
                << at << " " << second;
            EXPECT_EQ(stream.buffer(), whole.buffer());
        }
    }
    TelemetryStream stream;
    Pieces single_bytes;
    for (const char byte : bytes)
        single_bytes.emplace_back(1, byte);
    EXPECT_EQ(receive_all(stream, single_bytes), expected);
}

TEST(TelemetryStream, DropsAMessageThatOutgrowsTheBoundAndReadsOn) {
    TelemetryStream stream;
    const std::string block(64 * 1024, 'x');
    EXPECT_EQ(receive_all(stream, {"HEADER§Speed", "BODY§"}), Pieces{"HEADER§Speed"});
    std::size_t largest = 0;
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(stream.receive(block).empty());
        largest = std::max(largest, stream.buffer().size());
    }
    EXPECT_LE(largest, TELEMETRY_BUFFER_LIMIT);
    EXPECT_GT(largest, TELEMETRY_BUFFER_LIMIT - block.size());
    // The tail of the dropped message arrives as text before a marker; what follows is whole.
    const Pieces after = receive_all(stream, {"tail§9BODY§2", "BODY§3"});
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(after[0].ends_with("tail§9"));
    EXPECT_EQ(after[0].find("BODY§"), std::string::npos);
    EXPECT_EQ(after[1], "BODY§2");
}

TEST(TelemetryStream, KeepsAMessageJustUnderTheBound) {
    TelemetryStream stream;
    const std::string value(TELEMETRY_BUFFER_LIMIT - std::string("BODY§").size(), '7');
    std::string bytes = "BODY§" + value;
    for (std::size_t at = 0; at < bytes.size(); at += 65536)
        EXPECT_TRUE(stream.receive(std::string_view(bytes).substr(at, 65536)).empty());
    EXPECT_EQ(stream.receive("BODY§"), Pieces{bytes});
}

}  // namespace
}  // namespace ffb
