#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

#include "dashboard/dashboard_handler.hpp"

namespace ffb {

// Largest request head the server reads; a longer one is malformed.
inline constexpr std::size_t REQUEST_HEADER_LIMIT = 16 * 1024;

// The fields of a parsed request head that the handler looks at. A body without a length
// (chunked, or no Content-Length) counts as an empty one. Nothing (a malformed request) when
// the head says two things: Host, Origin or Content-Length given more than once, since the
// checks here and whatever sits in front of the server could each read a different one.
std::optional<Request> request_from_head(const boost::beast::http::request_header<>& head,
                                         boost::optional<std::uint64_t> content_length);

}  // namespace ffb
