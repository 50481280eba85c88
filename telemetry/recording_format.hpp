#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ffb {

// A recording of the telemetry stream as the program received it: a first line
// "ffbrec 1", then one record per read, "<microseconds since the start> <byte count>", a line
// break, exactly that many bytes and a line break. Plain enough to write by hand.
inline constexpr int RECORDING_VERSION = 1;
inline constexpr std::string_view RECORDING_EXTENSION = ".ffbrec";

// The first line, line break included.
std::string recording_header();
// One read `micros` microseconds after the start.
std::string recording_record(std::uint64_t micros, std::string_view bytes);

struct RecordedRead {
    std::uint64_t micros = 0;
    std::string_view bytes;  // into the text the reader walks
};

// Walks a recording's text record by record. It stops at the first record that is not well
// formed (a bad line, a count beyond the text, a missing line break, a time earlier than the
// one before) and says so; everything before it stays good.
class RecordingReader {
  public:
    enum class Opening { ok, newer_version, not_a_recording };

    // The reader points into `text`, which must outlive it.
    explicit RecordingReader(std::string_view text);

    Opening opening() const { return opening_; }
    // The next record; nothing at the end or at a bad record.
    std::optional<RecordedRead> next();
    // After next() gave nothing: whether it met a bad record rather than the end.
    bool broken() const { return broken_; }

  private:
    std::string_view rest_;
    Opening opening_ = Opening::not_a_recording;
    std::uint64_t last_micros_ = 0;
    bool broken_ = false;
};

// Length of a recording in seconds: the time of its last good record; nothing when the text
// is no recording of a version this program reads.
std::optional<double> recording_seconds(std::string_view text);

}  // namespace ffb
