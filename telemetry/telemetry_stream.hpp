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

// The bytes of one read as UTF-8 on their own: every byte that is not part of a valid
// sequence within them is dropped, so a character split between two reads is lost.
std::string decode_utf8_dropping_invalid(std::string_view bytes);

// Cuts `buffer` immediately before every marker. Returns every piece but the last, in order,
// without the empty ones; the last piece, the message still arriving, stays in `buffer`.
// The first `already_cut` bytes are the piece left by the previous cut, which holds no marker
// past its start: only a marker that ends after them is looked for.
std::vector<std::string> cut_messages(std::string& buffer, std::size_t already_cut = 0);

// What one connection has received but not yet cut into messages.
class TelemetryStream {
  public:
    // Takes the bytes of one read and returns the messages they complete, in order.
    std::vector<std::string> receive(std::string_view bytes);
    const std::string& buffer() const { return buffer_; }
    // Messages dropped at TELEMETRY_BUFFER_LIMIT so far.
    std::size_t dropped() const { return dropped_; }

  private:
    std::string buffer_;
    std::size_t dropped_ = 0;
};

}  // namespace ffb
