/*
 * Turns a parsed request head into the handler's Request, once it is known that none of the
 * headers that must be single is repeated.
 */
#include "dashboard/request_head.hpp"

#include <string>

namespace ffb {

namespace {

namespace http = boost::beast::http;

// Keeps an absent header apart from an empty one: no Origin gives nothing, an Origin without a
// value gives "".
std::optional<std::string> field(const http::request_header<>& head, http::field name) {
    const auto found = head.find(name);
    if (found == head.end())
        return std::nullopt;
    return std::string(found->value());
}

}  // namespace

std::optional<Request> request_from_head(const http::request_header<>& head,
                                         boost::optional<std::uint64_t> content_length) {
    for (const http::field single :
         {http::field::host, http::field::origin, http::field::content_length}) {
        if (head.count(single) > 1)
            return std::nullopt;
    }
    Request request;
    // The texts are copied, so the Request stays valid after the parser that owns the head is
    // gone.
    request.method = std::string(head.method_string());
    request.target = std::string(head.target());
    request.host = field(head, http::field::host);
    request.origin = field(head, http::field::origin);
    request.sec_fetch_site = field(head, http::field::sec_fetch_site);
    request.content_length = content_length.value_or(0);
    return request;
}

}  // namespace ffb
