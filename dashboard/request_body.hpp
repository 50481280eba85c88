#pragma once

#include <string_view>

#include "settings/switch_value.hpp"

namespace ffb {

// A POST body as JSON: UTF-8, UTF-16 or UTF-32 recognised from its first bytes, with or
// without a byte-order mark. A body that cannot be decoded, is not JSON, or is not a JSON
// object counts as an empty object.
Json parse_request_body(std::string_view bytes);

}  // namespace ffb
