#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ffb {

inline constexpr std::string_view HEADER_MARKER = "HEADER\xC2\xA7";
inline constexpr std::string_view BODY_MARKER = "BODY\xC2\xA7";

// Text after the last marker beyond which the message still arriving is dropped, so that a
// sender that never writes a marker cannot exhaust the memory.
inline constexpr std::size_t TELEMETRY_BUFFER_LIMIT = 1024 * 1024;

// Appends the UTF-8 text of `bytes` to `text`, dropping every byte that is not part of a valid
// sequence. A character cut off by the end of `bytes`, valid as far as it goes, is not appended:
// returns how many bytes it has (0 to 3), which the next read may complete.
std::size_t decode_utf8_dropping_invalid(std::string_view bytes, std::string& text);

// Cuts `buffer` immediately before every marker. Returns every piece but the last, in order,
// without the empty ones; the last piece, the message still arriving, stays in `buffer`.
// The first `already_cut` bytes are the piece left by the previous cut, which holds no marker
// past its start: only a marker that ends after them is looked for.
std::vector<std::string> cut_messages(std::string& buffer, std::size_t already_cut = 0);

// What one connection has received but not yet cut into messages.
class TelemetryStream {
  public:
    // Takes the bytes of one read and returns the messages they complete, in order. Reads are
    // decoded as one stream: a character split between two reads is decoded whole.
    std::vector<std::string> receive(std::string_view bytes);
    const std::string& buffer() const { return buffer_; }
    // The first bytes of a character that the last read cut off.
    const std::string& incomplete() const { return incomplete_; }
    // Messages dropped at TELEMETRY_BUFFER_LIMIT so far.
    std::size_t dropped() const { return dropped_; }

  private:
    // Completes the character the previous read cut off with the first bytes of `bytes`, and
    // returns the rest.
    std::string_view finish_character(std::string_view bytes);

    std::string buffer_;
    std::string incomplete_;  // the first bytes of a character still arriving
    std::size_t dropped_ = 0;
};

}  // namespace ffb
