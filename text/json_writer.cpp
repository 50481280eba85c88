/*
 * Turns a Json tree into ASCII text, either on one line or indented. Both entry points pick a
 * Layout and hand the root to write_value, which switches on the type and recurses through
 * write_container for objects and arrays, one depth further for each level. All functions append
 * to the same output string, so the order of calls is the order of the text. Strings and reals
 * have writers of their own, because escapes and number layout are decided here and not by the
 * JSON library.
 */
#include "text/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <utf8.h>

#include "text/plain_text.hpp"

namespace ffb {

namespace {

struct Layout {
    // Empty for the one-line form.
    std::string_view line_end;
    // Spaces for each level of depth; without a line end it has no effect.
    int indent = 0;
};

void append_unicode_escape(std::string& out, std::uint32_t unit) {
    char hex[12];
    std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(unit));
    out += hex;
}

// Writes the bytes beyond ASCII from `at` to the next ASCII byte as \u escapes of their UTF-16
// units, which is what an escape names, and returns where they end. Stray bytes are written as
// shown_as_utf8 shows them, so nothing from outside can make the output anything but ASCII, and
// a name reads back as the program shows it.
std::size_t write_beyond_ascii(std::string& out, std::string_view text, std::size_t at) {
    // The byte at `at` must itself be beyond ASCII. Otherwise the position returned is `at` again
    // and the loop in write_string would never advance.
    std::size_t end = at;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
        ++end;
    for (const char16_t unit : utf8::utf8to16(shown_as_utf8(text.substr(at, end - at))))
        append_unicode_escape(out, unit);
    return end;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there. DEL (0x7f)
// passes as plain, which JSON allows.
bool needs_no_escape(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

void write_string(std::string& out, std::string_view text) {
    out += '"';
    // Each pass consumes at least one byte: a plain run, a stretch beyond ASCII or a single
    // escaped character.
    for (std::size_t i = 0; i < text.size();) {
        // Most text needs no escape: it goes out in runs rather than a character at a time.
        std::size_t plain = i;
        while (plain < text.size() && needs_no_escape(text[plain]))
            ++plain;
        if (plain > i) {
            out.append(text, i, plain - i);
            i = plain;
            continue;
        }
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            i = write_beyond_ascii(out, text, i);
            continue;
        }
        ++i;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            // Control characters without a short form, NUL among them, since the length comes from
            // the view and not from a terminator.
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    append_unicode_escape(out, static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// The shortest digits that read back as the same double, laid out in fixed notation for
// decimal exponents -4..15 and in scientific notation outside them (1e+16, 1.5e-05).
void write_real(std::string& out, double value) {
    // JSON has no notation for infinities or NaN, so such a value does not read back as a number.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Every /state reply writes several, so nothing here goes to the heap.
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that round-trip. The longest result,
    // with sign, 17 digits and a three-digit exponent, takes 24 characters, so the buffer cannot
    // run out.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, result.ptr - buffer);
    const std::size_t e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    int exponent = 0;
    // The exponent always carries a sign, so its digits start two past the 'e': "1.5e-05" gives 5,
    // negated below.
    for (const char c : scientific.substr(e + 2))
        exponent = exponent * 10 + (c - '0');
    if (scientific[e + 1] == '-')
        exponent = -exponent;

    // The sign goes out first, so the layouts below deal with digits alone. Negative zero keeps
    // its sign and comes out as -0.0.
    if (!mantissa.empty() && mantissa[0] == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    // Dropping the point leaves the bare digits, "1.5" becoming "15"; the exponent alone then says
    // where the point belongs.
    char digit_buffer[32];
    std::size_t count = 0;
    for (const char c : mantissa) {
        if (c != '.')
            digit_buffer[count++] = c;
    }
    const std::string_view digits(digit_buffer, count);

    if (exponent < -4 || exponent >= 16) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        char tail[16];
        // At least two exponent digits, and three where needed, as in 1e+100. The exponent also
        // marks the number as a real when no point is written.
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += tail;
    } else if (exponent < 0) {
        out += "0.";
        // The first digit stands at decimal place -exponent, so one zero fewer goes before it:
        // 1.5e-04 gets three and becomes 0.00015.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        // Digits before the point. 1.5e+03 has four, so "15" is padded to 1500.0; 1.25e+01 has
        // two, so "125" is split into 12.5.
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
            // Without this a whole real would read back as an integer, a type Json keeps apart.
            out += ".0";
        } else {
            out += digits.substr(0, whole);
            out += '.';
            out += digits.substr(whole);
        }
    }
}

void write_value(std::string& out, const Json& value, const Layout& layout, int depth);

void new_line(std::string& out, const Layout& layout, int depth) {
    out += layout.line_end;
    out.append(static_cast<std::size_t>(layout.indent * depth), ' ');
}

// `empty` is passed separately because the items() view of an object cannot be asked for it. An
// empty container stays as {} or [] even in the indented form.
template <class Items, class WriteItem>
void write_container(std::string& out, bool empty, const Items& items, char open, char close,
                     const Layout& layout, int depth, WriteItem write_item) {
    out += open;
    if (empty) {
        out += close;
        return;
    }
    const bool indented = !layout.line_end.empty();
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            out += indented ? "," : ", ";
        first = false;
        if (indented)
            new_line(out, layout, depth + 1);
        write_item(item);
    }
    // The closing bracket lines up with the line that opened it, one level out from the items.
    if (indented)
        new_line(out, layout, depth);
    out += close;
}

void write_value(std::string& out, const Json& value, const Layout& layout, int depth) {
    switch (value.type()) {
        case Json::value_t::object:
            write_container(out, value.empty(), value.items(), '{', '}', layout, depth,
                            [&](const auto& member) {
                                write_string(out, member.key());
                                out += ": ";
                                write_value(out, member.value(), layout, depth + 1);
                            });
            break;
        case Json::value_t::array:
            write_container(
                out, value.empty(), value, '[', ']', layout, depth,
                [&](const Json& element) { write_value(out, element, layout, depth + 1); });
            break;
        case Json::value_t::string:
            write_string(out, value.get_ref<const std::string&>());
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            break;
        // Kept apart from the signed case: a value above the int64 maximum would come out negative
        // there.
        case Json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            write_real(out, value.get<double>());
            break;
        case Json::value_t::null:
        case Json::value_t::binary:
        case Json::value_t::discarded:
            out += "null";
            break;
    }
}

}  // namespace

// The result holds no line break, even for strings that contain one, since those are escaped.
std::string write_json_line(const Json& value) {
    std::string out;
    write_value(out, value, Layout{}, 0);
    return out;
}

// Two spaces a level, with `line_end` between lines but not after the last; a caller that wants a
// final one adds it. An empty `line_end` gives the one-line form.
std::string write_json_indented(const Json& value, std::string_view line_end) {
    std::string out;
    write_value(out, value, Layout{line_end, 2}, 0);
    return out;
}

}  // namespace ffb
