/*
 * Checks the text format that stores telemetry reads: a version line, then for each read its time
 * in microseconds and its byte count, a line break, the bytes and another line break. Texts made
 * by the writer functions or by hand go through RecordingReader. Its next() gives nothing both at
 * the end and at a bad record, so broken() is asked after reading has stopped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telemetry/recording_format.hpp"

namespace ffb {
namespace {

struct Read {
    std::uint64_t micros;
    std::string bytes;
    bool operator==(const Read&) const = default;
};

std::vector<Read> all_reads(RecordingReader& reader) {
    std::vector<Read> reads;
    while (const std::optional<RecordedRead> read = reader.next())
        reads.push_back({read->micros, std::string(read->bytes)});
    return reads;
}

// The byte count, not the content, marks where a read ends, so bytes that look like a record line
// do no harm. Two reads may share a time, as the two at 8000 do.
TEST(RecordingFormat, ReadsComeBackAsWrittenWhateverTheirBytes) {
    // Bytes that look like the format itself, line breaks, NULs and an empty read.
    const std::vector<Read> written = {
        {0, "HEADER\xC2\xA7Speed"},
        {8000, std::string("BODY\xC2\xA7"
                           "3\n12 5\n\0x",
                           16)},
        {8000, ""},
        {1'800'000'000, "\n\n"},
    };
    std::string text = recording_header();
    for (const Read& read : written)
        text += recording_record(read.micros, read.bytes);
    // The 13 counts bytes, not characters: 6 for HEADER, 2 for the section sign in UTF-8 and 5 for
    // Speed.
    EXPECT_TRUE(text.starts_with("ffbrec 1\n0 13\n"));

    RecordingReader reader(text);
    ASSERT_EQ(reader.opening(), RecordingReader::Opening::ok);
    EXPECT_EQ(all_reads(reader), written);
    EXPECT_FALSE(reader.broken());
    // The last record's 1'800'000'000 microseconds make 1800 seconds.
    EXPECT_EQ(recording_seconds(text), 1800.0);
}

TEST(RecordingFormat, AHandWrittenFileReads) {
    RecordingReader reader("ffbrec 1\n0 5\nHELLO\n250000 3\nabc\n");
    EXPECT_EQ(all_reads(reader), (std::vector<Read>{{0, "HELLO"}, {250000, "abc"}}));
    EXPECT_FALSE(reader.broken());
}

TEST(RecordingFormat, TheReaderStopsAtTheFirstBadRecordKeepingThoseBefore) {
    const std::string good = "ffbrec 1\n100 2\nok\n";
    for (const char* bad : {
             "200 3\nab\n",                  // the count runs past the end
             "200 2\nabc\n",                 // no line break after the bytes
             "50 2\nab\n",                   // earlier than the record before
             "x 2\nab\n",                    // not a number
             "200 -2\nab\n",                 // a sign
             "200  2\nab\n",                 // two spaces
             "200 2",                        // no line break after the record line
             "99999999999999999999 1\na\n",  // too large
         }) {
        SCOPED_TRACE(bad);
        // More text follows the bad part, so a reader that skipped ahead to look for another
        // record would return more than the one read expected here.
        const std::string text = good + bad + "300 2\nzz\n";
        RecordingReader reader(text);
        EXPECT_EQ(all_reads(reader), (std::vector<Read>{{100, "ok"}}));
        EXPECT_TRUE(reader.broken());
    }
}

// The version is read as a whole number, so 10 is newer and not a 1 with something after it. The
// first line must end in a bare line feed: without one, or with a carriage return before it, the
// text is not a recording.
TEST(RecordingFormat, ANewerVersionOrAnotherFileIsNotRead) {
    const struct {
        const char* text;
        RecordingReader::Opening opening;
    } cases[] = {
        {"ffbrec 2\n0 1\na\n", RecordingReader::Opening::newer_version},
        {"ffbrec 10\n", RecordingReader::Opening::newer_version},
        {"ffbrec 0\n0 1\na\n", RecordingReader::Opening::not_a_recording},
        {"ffbrec 1", RecordingReader::Opening::not_a_recording},
        {"ffbrec 1\r\n0 1\na\n", RecordingReader::Opening::not_a_recording},
        {"HEADER\xC2\xA7Speed", RecordingReader::Opening::not_a_recording},
        {"", RecordingReader::Opening::not_a_recording},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingReader reader(c.text);
        EXPECT_EQ(reader.opening(), c.opening);
        // A reader whose opening is not ok gives no reads, even where a well-formed record follows
        // the first line.
        EXPECT_EQ(reader.next(), std::nullopt);
        EXPECT_EQ(recording_seconds(c.text), std::nullopt);
    }
}

}  // namespace
}  // namespace ffb
