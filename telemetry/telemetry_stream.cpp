#include "telemetry/telemetry_stream.hpp"

#include <algorithm>

namespace ffb {

std::string decode_utf8_dropping_invalid(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    // Valid text is copied a whole span at a time, up to the next byte that is dropped.
    std::size_t span = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Length of the sequence and the range of its second byte, which excludes overlong
        // forms, surrogates and code points beyond U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        std::size_t next = i + 1;
        for (; next < i + length && next < bytes.size(); ++next) {
            const auto byte = static_cast<unsigned char>(bytes[next]);
            if (byte < low || byte > high)
                break;
            low = 0x80;
            high = 0xBF;
        }
        if (length != 0 && next == i + length) {
            i = next;
            continue;
        }
        // An invalid lead byte, or an incomplete sequence, is dropped whole; the byte that
        // broke the sequence may start the next.
        text.append(bytes.substr(span, i - span));
        i = next;
        span = i;
    }
    text.append(bytes.substr(span));
    return text;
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
    buffer_ += decode_utf8_dropping_invalid(bytes);
    std::vector<std::string> messages = cut_messages(buffer_, held);
    if (buffer_.size() > TELEMETRY_BUFFER_LIMIT) {
        buffer_.clear();
        ++dropped_;
    }
    return messages;
}

}  // namespace ffb
