#include "settings/percentage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace ffb {

namespace {

int clamp_percentage(double value) {
    return static_cast<int>(std::clamp(value, 0.0, 100.0));
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::optional<int> percentage_from_text(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_space(text[begin]))
        ++begin;
    while (end > begin && is_space(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    if (begin == end)
        return std::nullopt;
    // Saturates rather than overflows: anything past 100 clamps to 100 anyway.
    std::int64_t magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - '0'), 1000);
    }
    return clamp_percentage(static_cast<double>(negative ? -magnitude : magnitude));
}

}  // namespace

std::optional<int> percentage_from_json(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            return value.get<bool>() ? 1 : 0;
        case Json::value_t::number_integer:
            return clamp_percentage(static_cast<double>(value.get<std::int64_t>()));
        case Json::value_t::number_unsigned:
            return clamp_percentage(static_cast<double>(value.get<std::uint64_t>()));
        case Json::value_t::number_float: {
            const double real = value.get<double>();
            if (!std::isfinite(real))
                return std::nullopt;
            return clamp_percentage(std::trunc(real));
        }
        case Json::value_t::string:
            return percentage_from_text(value.get<std::string>());
        default:
            return std::nullopt;
    }
}

}  // namespace ffb
