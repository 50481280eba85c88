/*
 * Writes the text of a recording and walks it again. The reader's constructor judges the first
 * line and leaves the remainder in rest_; each next() then cuts one record off its front, without
 * copying its bytes. Records must be written in time order, since one earlier than the record
 * before it ends the walk.
 */
#include "telemetry/recording_format.hpp"

#include <charconv>
#include <cstdio>

namespace ffb {

namespace {

constexpr std::string_view MAGIC = "ffbrec ";

// A whole decimal number, digits only, that fits.
std::optional<std::uint64_t> whole_number(std::string_view text) {
    std::uint64_t value = 0;
    // Nineteen digits always fit: the largest such number, 9999999999999999999, is below the
    // 64-bit limit of 18446744073709551615.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::string recording_header() {
    char line[32];
    std::snprintf(line, sizeof line, "ffbrec %d\n", RECORDING_VERSION);
    return line;
}

// The count lets `bytes` hold line breaks of its own. 1500 and "ab" give "1500 2", a line break,
// "ab" and a line break.
std::string recording_record(std::uint64_t micros, std::string_view bytes) {
    char line[48];
    std::snprintf(line, sizeof line, "%llu %llu\n", static_cast<unsigned long long>(micros),
                  static_cast<unsigned long long>(bytes.size()));
    std::string record = line;
    record += bytes;
    record += '\n';
    return record;
}

RecordingReader::RecordingReader(std::string_view text) {
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string_view::npos || !text.starts_with(MAGIC))
        return;
    const std::optional<std::uint64_t> version =
        whole_number(text.substr(MAGIC.size(), line_end - MAGIC.size()));
    if (!version)
        return;
    // Only a higher number counts as newer. Version 0, like a first line without its line break,
    // leaves opening_ at not_a_recording.
    if (*version > static_cast<std::uint64_t>(RECORDING_VERSION)) {
        opening_ = Opening::newer_version;
        return;
    }
    if (*version != static_cast<std::uint64_t>(RECORDING_VERSION))
        return;
    opening_ = Opening::ok;
    rest_ = text.substr(line_end + 1);
}

std::optional<RecordedRead> RecordingReader::next() {
    if (opening_ != Opening::ok || broken_ || rest_.empty())
        return std::nullopt;
    // A bad record ends the walk for good: with broken_ set, later calls give nothing.
    const auto fail = [this] {
        broken_ = true;
        rest_ = {};
        return std::nullopt;
    };
    const std::size_t line_end = rest_.find('\n');
    if (line_end == std::string_view::npos)
        return fail();
    const std::string_view line = rest_.substr(0, line_end);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return fail();
    const std::optional<std::uint64_t> micros = whole_number(line.substr(0, space));
    const std::optional<std::uint64_t> count = whole_number(line.substr(space + 1));
    // The count must be below the size of this, not equal to it, because a line break has to
    // follow the bytes; that also keeps the index below in range. For "ab" and its break the size
    // is 3, the count 2, and the break sits at index 2. Two records may share one time.
    const std::string_view after = rest_.substr(line_end + 1);
    // The bytes and the line break after them.
    if (!micros || !count || *micros < last_micros_ || *count >= after.size() ||
        after[*count] != '\n') {
        return fail();
    }
    last_micros_ = *micros;
    RecordedRead read{*micros, after.substr(0, *count)};
    rest_ = after.substr(*count + 1);
    return read;
}

std::optional<double> recording_seconds(std::string_view text) {
    RecordingReader reader(text);
    if (reader.opening() != RecordingReader::Opening::ok)
        return std::nullopt;
    // Stays 0 when no good record follows the first line, so such a recording lasts 0.0 seconds. A
    // last time of 2500000 gives 2.5.
    std::uint64_t last = 0;
    while (const std::optional<RecordedRead> read = reader.next())
        last = read->micros;
    return static_cast<double>(last) / 1e6;
}

}  // namespace ffb
