/*
 * Builds the expected text of config.json from one table of names and start values, with a test's
 * own values put in their place. The member lines come first and the join second: config_file sets
 * them between braces and hands them to file_text, which puts in the line ends. A test that has
 * more to follow these members can take the lines itself and keep the last comma.
 */
#include "tests/support/golden_config.hpp"

#include <algorithm>
#include <stdexcept>

namespace ffb::testing {

namespace {

// The file's contract, literally: names, order and start values.
constexpr MemberValue START_VALUES[] = {
    {"use_speed", "true"},         {"use_rpm_vib", "true"},
    {"use_engine_off", "true"},    {"use_idle_vib", "true"},
    {"use_stuck_vib", "true"},     {"use_pitch_weight", "true"},
    {"use_field_texture", "true"}, {"peso_pct", "15"},
    {"retorno_pct", "86"},         {"ev_ligar", "10"},
    {"ev_desligar", "10"},         {"ev_marcha", "5"},
    {"ev_engate", "25"},           {"ev_desengate", "25"},
    {"ev_frenagem", "5"},          {"ev_freio_motor", "5"},
    {"ev_aceleracao", "5"},        {"ev_desaceleracao", "5"},
};

}  // namespace

std::vector<std::string> config_member_lines(std::initializer_list<MemberValue> values, int indent,
                                             bool more_follow) {
    // Checked before a line is built: a misspelled name would otherwise match no row and leave the
    // start values standing unnoticed.
    for (const MemberValue& value : values) {
        if (std::none_of(std::begin(START_VALUES), std::end(START_VALUES),
                         [&value](const MemberValue& m) { return m.first == value.first; }))
            throw std::invalid_argument("no member " + std::string(value.first));
    }
    std::vector<std::string> lines;
    for (const auto& [name, start] : START_VALUES) {
        std::string_view text = start;
        // The scan does not stop at a match, so the last of two values for one name wins.
        for (const MemberValue& value : values) {
            if (value.first == name)
                text = value.second;
        }
        lines.push_back(std::string(static_cast<std::size_t>(indent), ' ') + "\"" +
                        std::string(name) + "\": " + std::string(text) + ",");
    }
    // JSON allows no comma after an object's last member, so the one added above comes off again.
    if (!more_follow)
        lines.back().pop_back();
    return lines;
}

std::string file_text(const std::vector<std::string>& lines, std::string_view line_end) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += line_end;
        text += line;
    }
    return text;
}

std::string config_file(std::initializer_list<MemberValue> values, std::string_view line_end) {
    std::vector<std::string> lines{"{"};
    for (std::string& line : config_member_lines(values))
        lines.push_back(std::move(line));
    lines.push_back("}");
    return file_text(lines, line_end);
}

std::string default_config_file(std::string_view line_end) {
    return config_file({}, line_end);
}

}  // namespace ffb::testing
