#pragma once

#include <filesystem>
#include <string_view>

namespace ffb {

// Line end of a text file on this platform: CR LF on Windows, LF elsewhere.
extern const std::string_view TEXT_LINE_END;

// Writes `bytes` to a temporary file in the folder of `target` and puts it in place of
// `target` in one step, so readers see either the old file or the whole new one. A target
// marked read-only is left alone. Returns false on any failure, with `target` untouched and no
// temporary file left behind.
bool replace_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace ffb
