#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ffb::testing {

// config.json as the program writes it, written out by hand once for every test that pins the
// file byte for byte: the 18 members in their order with their start values.

// A member's value other than its start value, as JSON text: {"peso_pct", "40"}.
using MemberValue = std::pair<std::string_view, std::string_view>;

// The lines of the 18 members, indented by `indent` spaces, each its start value unless
// `values` gives another; a comma after every one, but the last when nothing follows them.
std::vector<std::string> config_member_lines(std::initializer_list<MemberValue> values = {},
                                             int indent = 2, bool more_follow = false);

// Lines as the file lays them out: joined by `line_end`, none after the last.
std::string file_text(const std::vector<std::string>& lines, std::string_view line_end);

// The whole file of the 18: "{", their lines, "}".
std::string config_file(std::initializer_list<MemberValue> values, std::string_view line_end);
std::string default_config_file(std::string_view line_end);

}  // namespace ffb::testing
