/*
 * Takes one request from its parsed head to its reply, doing no input or output itself. What
 * head_read() returns decides the path: send the answer, handle the request at once, or read a
 * body first. On that last path the head parser is moved into the body parser, so the head parser
 * is not to be used again, and the body parser exists on no other path.
 */
#include "dashboard/request_reading.hpp"

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/rfc7230.hpp>

namespace ffb {

namespace {

namespace http = boost::beast::http;

// find() gives the first match only, which is why request_from_head counts repeats before it calls
// this.
std::optional<std::string> field(const http::request_header<>& head, http::field name) {
    const auto found = head.find(name);
    if (found == head.end())
        return std::nullopt;
    return std::string(found->value());
}

std::optional<Request> request_from_head(const http::request_header<>& head,
                                         boost::optional<std::uint64_t> content_length) {
    for (const http::field single : {http::field::host, http::field::origin,
                                     http::field::sec_fetch_site, http::field::content_length}) {
        // Only a repeat is malformed here; an absent header passes and stays absent in the
        // Request.
        if (head.count(single) > 1)
            return std::nullopt;
    }
    Request request;
    request.method = std::string(head.method_string());
    request.target = std::string(head.target());
    request.host = field(head, http::field::host);
    request.origin = field(head, http::field::origin);
    request.sec_fetch_site = field(head, http::field::sec_fetch_site);
    request.content_length = content_length.value_or(0);
    return request;
}

Reply bad_request() {
    return {400, "text/plain; charset=utf-8", "Pedido invalido\n"};
}

}  // namespace

RequestReading::RequestReading() {
    head_parser_.emplace();
    // Both limits must stand before the first byte is fed: under Beast's default body limit a
    // large Content-Length would already fail while the head is read, before the handler could
    // refuse it.
    head_parser_->header_limit(REQUEST_HEADER_LIMIT);
    // The announced length is judged by the handler, which refuses a long body with 413.
    head_parser_->body_limit(boost::none);
}

RequestReading::Next RequestReading::head_read(const DashboardHandler& handler) {
    std::optional<Request> head =
        request_from_head(head_parser_->get(), head_parser_->content_length());
    if (!head) {
        answer_ = bad_request();
        return Next::answer;
    }
    request_ = *std::move(head);
    // Set before the refusal, so it holds for a refused request too: a GET without a body is whole
    // already, a POST announcing 10 bytes is not until body_read(). Chunked is tested apart
    // because its length counts as 0.
    read_whole_ = !head_parser_->chunked() && request_.content_length == 0;
    // Returning here leaves keep_alive_ false, so a refused request's connection carries no other.
    if (std::optional<Reply> refusal = handler.refuse(request_)) {
        answer_ = *std::move(refusal);
        return Next::answer;
    }
    // This refers into the head parser, so all that is needed from it must be taken before the
    // move below.
    const http::request_header<>& fields = head_parser_->get();
    // A body that is not read (chunked, or on another method than POST) would stay in the
    // connection.
    keep_alive_ = http::token_list(fields[http::field::connection]).exists("keep-alive") &&
                  !head_parser_->chunked() &&
                  (request_.method == "POST" || request_.content_length == 0);
    if (request_.method != "POST" || request_.content_length == 0)
        return Next::handle;
    // An absent Expect reads as an empty string and so does not match. Beast gives the version as
    // 11 for HTTP/1.1 and 10 for HTTP/1.0.
    continue_expected_ = fields.version() >= 11 &&
                         boost::beast::iequals(fields[http::field::expect], "100-continue");
    // The body parser goes on from the head already parsed. The head parser had no body limit, so
    // the real one is set before any body byte is fed.
    body_parser_.emplace(std::move(*head_parser_));
    body_parser_->body_limit(DashboardHandler::MAX_BODY);
    return Next::read_body;
}

void RequestReading::body_read() {
    // Valid only after Next::read_body. The body is moved out, so take it from request()
    // afterwards, not from the parser.
    request_.body = std::move(body_parser_->get().body());
    read_whole_ = true;
}

std::optional<Reply> RequestReading::answer_to_failed_read(boost::beast::error_code error) {
    // Beast's HTTP errors share one category, so any of them serves to fetch it; a socket error
    // has another and gets no reply. The two exceptions are in that category but mean that the
    // bytes stopped coming.
    if (error.category() == http::make_error_code(http::error::bad_target).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message) {
        return bad_request();
    }
    return std::nullopt;
}

Reply RequestReading::handle(const DashboardHandler& handler, const Request& request) {
    try {
        return handler.handle(request);
    } catch (const std::exception&) {
        // The exception's text is dropped, so the client learns only that the answer failed.
        return {500, "text/plain; charset=utf-8", "Erro interno\n"};
    }
}

}  // namespace ffb
