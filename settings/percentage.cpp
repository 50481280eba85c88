/*
 * Turns a JSON value into an int held to a range. The two public functions only supply the range;
 * whole_from_json chooses the conversion by JSON type, hands strings to whole_from_text, and every
 * accepted value leaves through clamp_to.
 */
#include "settings/percentage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "text/plain_text.hpp"

namespace ffb {

namespace {

struct Range {
    int min;
    int max;
};

// Clamps while the value is still a double, so the cast to int cannot overflow. A NaN would pass
// through the clamp, so callers must keep it out.
int clamp_to(double value, Range range) {
    return static_cast<int>(
        std::clamp(value, static_cast<double>(range.min), static_cast<double>(range.max)));
}

std::optional<int> whole_from_text(std::string_view text, Range range) {
    text = trim_space(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches blank text and a lone sign; a second sign, as in "+-5", fails the digit check below.
    if (text.empty())
        return std::nullopt;
    // Saturates rather than overflows: anything that far out clamps to the range anyway.
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // With 0..100, "-250" builds 2, 25, 250, is negated and clamps to 0.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (c - '0'), 1'000'000'000);
    }
    return clamp_to(static_cast<double>(negative ? -magnitude : magnitude), range);
}

std::optional<int> whole_from_json(const Json& value, Range range) {
    switch (value.type()) {
        case Json::value_t::boolean:
            return clamp_to(value.get<bool>() ? 1 : 0, range);
        case Json::value_t::number_integer:
            return clamp_to(static_cast<double>(value.get<std::int64_t>()), range);
        case Json::value_t::number_unsigned:
            return clamp_to(static_cast<double>(value.get<std::uint64_t>()), range);
        case Json::value_t::number_float: {
            const double real = value.get<double>();
            if (!std::isfinite(real))
                return std::nullopt;
            // 99.9 becomes 99 and -0.5 becomes 0.
            return clamp_to(std::trunc(real), range);
        }
        case Json::value_t::string:
            return whole_from_text(value.get_ref<const std::string&>(), range);
        // Null, arrays and objects give no value, which differs from a valid 0.
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<int> percentage_from_json(const Json& value) {
    return whole_from_json(value, {0, 100});
}

std::optional<int> setting_from_json(const SliderKey& key, const Json& value) {
    return whole_from_json(value, {key.min, key.max});
}

}  // namespace ffb
