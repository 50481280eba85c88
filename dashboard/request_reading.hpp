#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "dashboard/dashboard_handler.hpp"

namespace ffb {

// Largest request head the server reads; a longer one is malformed.
inline constexpr std::size_t REQUEST_HEADER_LIMIT = 16 * 1024;

// The interim reply that lets a client waiting on "Expect: 100-continue" send its body. Only a
// client that spoke HTTP/1.1 is sent one, so its version is that.
inline constexpr std::string_view CONTINUE_REPLY = "HTTP/1.1 100 Continue\r\n\r\n";

// The reading of one request, in the order the server keeps whatever carries the bytes: the head
// within its limit; then the head alone decides a refusal, before any body byte is read; then the
// body within the handler's limit. The caller feeds the parsers it is given, from a socket or
// from memory, and asks what comes next.
class RequestReading {
  public:
    enum class Next {
        // The reply in `answer()` ends the request: a head that says two things, or a refusal.
        answer,
        // Feed `body_parser()`, then call `body_read()`.
        read_body,
        // `request()` is complete.
        handle,
    };

    RequestReading();

    boost::beast::http::request_parser<boost::beast::http::empty_body>& head_parser() {
        return *head_parser_;
    }
    // The head is in. A body without a length (chunked, or no Content-Length) counts as an
    // empty one, so it is never read. Host, Origin, Sec-Fetch-Site or Content-Length given more
    // than once make
    // the head malformed, since the checks here and whatever sits in front of the server could
    // each read a different one.
    Next head_read(const DashboardHandler& handler);

    // Before the body is read: the client said "Expect: 100-continue" and holds the body back
    // until the interim reply CONTINUE_REPLY (or a second of waiting), so the server sends it.
    // An HTTP/1.0 request's expectation is ignored, as HTTP/1.1 asks.
    bool continue_expected() const { return continue_expected_; }

    boost::beast::http::request_parser<boost::beast::http::string_body>& body_parser() {
        return *body_parser_;
    }
    void body_read();

    const Request& request() const { return request_; }
    Reply& answer() { return answer_; }
    // Whether the connection may carry another request after this one's reply: the client asked
    // for it ("Connection: keep-alive", as browsers send), and the request is to be handled
    // with every byte it sent read, so nothing of it could be taken for the next request.
    bool keep_alive() const { return keep_alive_; }
    // Whether every byte the request announced has been read, so that nothing of it is left
    // in the connection once it is answered.
    bool read_whole() const { return read_whole_; }

    // Malformed HTTP gets 400; a client that went away or never finished gets nothing.
    static std::optional<Reply> answer_to_failed_read(boost::beast::error_code error);
    // The handler's reply; a fault while answering one request (memory, a file, a callback)
    // is that request's 500, where thrown on it would end the whole program.
    static Reply handle(const DashboardHandler& handler, const Request& request);

  private:
    std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> head_parser_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> body_parser_;
    Request request_;
    Reply answer_;
    bool keep_alive_ = false;
    bool read_whole_ = false;
    bool continue_expected_ = false;
};

}  // namespace ffb
