#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/optional/optional.hpp>

#include "dashboard/dashboard_handler.hpp"

namespace ffb {

// Largest request head the server reads; a longer one is malformed.
inline constexpr std::size_t REQUEST_HEADER_LIMIT = 16 * 1024;

// The fields of a parsed request head that the handler looks at. A body without a length
// (chunked, or no Content-Length) counts as an empty one.
Request request_from_head(const boost::beast::http::request_header<>& head,
                          boost::optional<std::uint64_t> content_length);

// The server's reading of one request, fed the bytes as they arrive; the socket stays with the
// caller. The head comes first, at most REQUEST_HEADER_LIMIT bytes; the handler's refusals are
// decided from it alone, before any body byte is read; the body is read only for a POST with a
// length, at most DashboardHandler::MAX_BODY bytes; then the handler answers. Malformed HTTP
// is answered 400. The dashboard server reads every connection through this, and the fuzz
// target for requests feeds it arbitrary bytes.
class RequestReader {
  public:
    // What the caller does next.
    enum class Next {
        read,   // give it the next bytes that arrive
        reply,  // send take_reply(), then close
        close,  // close without a word (a declared body beyond what the parser reads at all)
    };

    explicit RequestReader(const DashboardHandler& handler);

    // Takes the next bytes of the connection. Once the answer is reply or close, it takes no
    // more. A client that leaves, or whose time runs out, before the answer gets nothing.
    Next put(std::string_view bytes);

    // The request as read so far: its head's fields once the head is complete, its body once
    // that is.
    const Request& request() const { return request_; }
    Reply take_reply() { return std::move(reply_); }

  private:
    Next on_head();
    Next on_error(const boost::beast::error_code& error);
    Next answer(Reply reply);

    const DashboardHandler& handler_;
    boost::beast::http::request_parser<boost::beast::http::string_body> parser_;
    std::string pending_;  // bytes the parser has not taken yet
    bool reading_body_ = false;
    Next next_ = Next::read;
    Request request_;
    Reply reply_;
};

}  // namespace ffb
