#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace ffb {

// Line end of a text file on this platform: CR LF on Windows, LF elsewhere.
extern const std::string_view TEXT_LINE_END;

// A number from the system's cryptographic generator; nothing if it fails.
std::optional<std::uint64_t> unpredictable_number();

// Where one attempt at a save writes: beside `target`, so that the move is one step within a
// folder, under a name made from `random` that no one else can guess and plant first.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target,
                                            std::uint64_t random);

// Writes `bytes` to a new temporary file in the folder of `target` and puts it in place of
// `target` in one step, so readers see either the old file or the whole new one. The temporary
// file is created new, never opened where something already stands; its name comes from
// `random`. The new file keeps the old one's permissions. A target marked read-only is left
// alone. Returns false on any failure, with `target` untouched and no temporary file left
// behind.
bool replace_file(
    const std::filesystem::path& target, std::string_view bytes,
    const std::function<std::optional<std::uint64_t>()>& random = unpredictable_number);

// Gives `from` the name `to` in one step, only while nothing has that name: an existing file
// there is never replaced. Returns false on any failure, `from` then untouched.
bool move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace ffb
