#include "telemetry/value_conversions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "text/plain_text.hpp"

namespace ffb {

namespace {

// For a number that from_chars found out of range: whether it is too small for a double
// (it then reads as zero) rather than too large. `number` is a well-formed unsigned decimal.
bool is_below_range(std::string_view number) {
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    const auto point = static_cast<long long>(std::min(mantissa.find('.'), mantissa.size()));
    const auto first = static_cast<long long>(mantissa.find_first_not_of("0."));
    // Power of ten of the first significant digit before the written exponent.
    const long long place = point - first - (first < point ? 1 : 0);
    // Any written exponent beyond this decides the matter alone; bounding it keeps the sum
    // below from overflowing, since `place` is bounded by the length of the text.
    constexpr long long EXPONENT_BOUND = std::numeric_limits<long long>::max() / 2;
    long long written = 0;
    if (e != std::string_view::npos) {
        std::string_view exponent = number.substr(e + 1);
        const bool negative = exponent.front() == '-';
        if (exponent.front() == '-' || exponent.front() == '+')
            exponent.remove_prefix(1);
        if (std::from_chars(exponent.data(), exponent.data() + exponent.size(), written).ec !=
                std::errc{} ||
            written > EXPONENT_BOUND)
            written = EXPONENT_BOUND;
        if (negative)
            written = -written;
    }
    return place + written < 0;
}

// The exporter writes plain decimals such as "23.418"; these are read without the general
// parser. A whole number of at most 15 digits and a power of ten up to 10^22 are both exact
// doubles, and one division rounds correctly, so the result is the one from_chars gives.
std::optional<double> plain_decimal(std::string_view text) {
    static constexpr double POWERS_OF_TEN[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t whole = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > 15)
                return std::nullopt;
            whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
            decimals += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    return static_cast<double>(whole) / POWERS_OF_TEN[decimals];
}

}  // namespace

std::optional<double> real_from_text(std::string_view text) {
    text = trim_space(text);
    bool negative = false;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    } else if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // The sign has been taken: a second one makes the text no number.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    if (const std::optional<double> plain = plain_decimal(text))
        return negative ? -*plain : *plain;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range && is_below_range(text))
        value = 0.0;
    else if (error != std::errc{} || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<std::int64_t> integer_from_text(std::string_view text) {
    const std::optional<double> real = real_from_text(text);
    if (!real)
        return std::nullopt;
    const double whole = std::trunc(*real);
    // 2^63 is exact in a double; every double below it and at or above -2^63 fits.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

bool boolean_from_text(std::string_view text) {
    return text == "1";
}

std::string_view text_from_value(std::string_view text) {
    return cut_to_characters(text, MAX_TELEMETRY_TEXT);
}

}  // namespace ffb
