#include "dashboard/request_head.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

namespace ffb {

namespace {

namespace http = boost::beast::http;

std::optional<std::string> field(const http::request_header<>& head, http::field name) {
    const auto found = head.find(name);
    if (found == head.end())
        return std::nullopt;
    return std::string(found->value());
}

}  // namespace

Request request_from_head(const http::request_header<>& head,
                          boost::optional<std::uint64_t> content_length) {
    Request request;
    request.method = std::string(head.method_string());
    request.target = std::string(head.target());
    request.host = field(head, http::field::host);
    request.origin = field(head, http::field::origin);
    request.sec_fetch_site = field(head, http::field::sec_fetch_site);
    request.content_length = content_length.value_or(0);
    return request;
}

RequestReader::RequestReader(const DashboardHandler& handler) : handler_(handler) {
    // The head alone first: the parser stops after it. The body's own limit is set once the
    // head has been let through; until then the parser's default refuses only a declared
    // length far beyond it.
    parser_.header_limit(REQUEST_HEADER_LIMIT);
    parser_.eager(false);
}

RequestReader::Next RequestReader::put(std::string_view bytes) {
    if (next_ != Next::read)
        return next_;
    pending_.append(bytes);
    while (next_ == Next::read && !pending_.empty()) {
        boost::beast::error_code error;
        const std::size_t used =
            parser_.put(boost::asio::const_buffer(pending_.data(), pending_.size()), error);
        pending_.erase(0, used);
        if (error == http::error::need_more)
            break;
        if (error)
            return on_error(error);
        if (!reading_body_) {
            if (parser_.is_header_done())
                on_head();
        } else if (parser_.is_done()) {
            request_.body = std::move(parser_.get().body());
            answer(handler_.handle(request_));
        }
        if (used == 0 && next_ == Next::read)
            break;
    }
    return next_;
}

RequestReader::Next RequestReader::on_head() {
    request_ = request_from_head(parser_.get(), parser_.content_length());
    if (std::optional<Reply> refusal = handler_.refuse(request_))
        return answer(*std::move(refusal));
    // Anything after the head of another request stays unread.
    if (request_.method != "POST" || request_.content_length == 0)
        return answer(handler_.handle(request_));
    reading_body_ = true;
    parser_.body_limit(DashboardHandler::MAX_BODY);
    parser_.eager(true);
    return next_;
}

RequestReader::Next RequestReader::on_error(const boost::beast::error_code& error) {
    // Malformed HTTP gets 400; a body beyond the limit gets nothing.
    if (error.category() == http::make_error_code(http::error::bad_target).category() &&
        error != http::error::body_limit) {
        return answer({400, "text/plain; charset=utf-8", "Pedido invalido\n"});
    }
    next_ = Next::close;
    return next_;
}

RequestReader::Next RequestReader::answer(Reply reply) {
    reply_ = std::move(reply);
    next_ = Next::reply;
    return next_;
}

}  // namespace ffb
