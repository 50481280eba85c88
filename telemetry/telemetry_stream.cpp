#include "telemetry/telemetry_stream.hpp"

#include <algorithm>

#include "text/plain_text.hpp"

namespace ffb {

std::size_t decode_utf8_dropping_invalid(std::string_view bytes, std::string& text) {
    // Valid text is copied a whole span at a time, up to the next byte that is dropped. The span
    // is found by this loop rather than by utfcpp's find_invalid, which takes three times as
    // long over the exporter's bodies (telemetry_bench's BM_DecodeUtf8).
    std::size_t span = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The separators § and ¶ are two-byte characters: their common case stays inline.
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < bytes.size() &&
            (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        const Utf8Sequence sequence = utf8_sequence_at(bytes, i);
        if (sequence.valid == sequence.length) {
            i += sequence.length;
            continue;
        }
        text.append(bytes.substr(span, i - span));
        // Cut off by the end of the bytes rather than broken: the rest may still come.
        if (sequence.length != 0 && i + sequence.valid == bytes.size())
            return sequence.valid;
        // An invalid lead byte, or a broken sequence, is dropped whole; the byte that broke the
        // sequence may start the next.
        i += sequence.valid;
        span = i;
    }
    text.append(bytes.substr(span));
    return 0;
}

std::vector<std::string> cut_messages(std::string& buffer, std::size_t already_cut) {
    std::vector<std::string> messages;
    std::size_t piece_start = 0;
    std::size_t at = already_cut > HEADER_MARKER.size() ? already_cut - HEADER_MARKER.size() : 0;
    // Each kind's next occurrence is looked for again only once it has been passed, so a
    // read full of bodies is not scanned to its end for a header once per body.
    std::size_t next_header = buffer.find(HEADER_MARKER, at);
    std::size_t next_body = buffer.find(BODY_MARKER, at);
    for (;;) {
        const std::size_t marker = std::min(next_header, next_body);
        if (marker == std::string::npos)
            break;
        if (marker > piece_start)
            messages.push_back(buffer.substr(piece_start, marker - piece_start));
        piece_start = marker;
        // The two markers cannot overlap each other or themselves.
        at = marker + BODY_MARKER.size();
        if (marker == next_header)
            next_header = buffer.find(HEADER_MARKER, at);
        else
            next_body = buffer.find(BODY_MARKER, at);
    }
    buffer.erase(0, piece_start);
    return messages;
}

std::vector<std::string> TelemetryStream::receive(std::string_view bytes) {
    const std::size_t held = buffer_.size();
    if (!incomplete_.empty())
        bytes = finish_character(bytes);
    if (!bytes.empty()) {
        const std::size_t left = decode_utf8_dropping_invalid(bytes, buffer_);
        incomplete_.assign(bytes.substr(bytes.size() - left));
    }
    std::vector<std::string> messages = cut_messages(buffer_, held);
    if (buffer_.size() > TELEMETRY_BUFFER_LIMIT) {
        buffer_.clear();
        ++dropped_;
    }
    return messages;
}

std::string_view TelemetryStream::finish_character(std::string_view bytes) {
    const std::size_t had = incomplete_.size();
    incomplete_.append(bytes.substr(0, 4 - had));  // no character is longer
    const Utf8Sequence sequence = utf8_sequence_at(incomplete_, 0);
    if (sequence.valid == sequence.length) {
        buffer_.append(incomplete_, 0, sequence.length);
    } else if (sequence.valid == incomplete_.size()) {
        return {};  // still incomplete: this read was shorter than the rest of the character
    }
    // Complete, or broken and dropped as it would be within one read; either way what the
    // character took of this read is used up.
    bytes.remove_prefix(sequence.valid - had);
    incomplete_.clear();
    return bytes;
}

}  // namespace ffb
