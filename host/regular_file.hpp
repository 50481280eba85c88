#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ffb {

// Whether a link at the name itself is read through (a file the player may point elsewhere,
// as config.json) or refused (a file in a folder of the program's own, as a recording, where a
// planted link must never make the program read what it points to).
enum class Links { follow, refuse };

// The bytes of `path` when it names a regular file of at most `bound` bytes; nothing otherwise.
// A folder, a pipe, a device, a file too large or, with Links::refuse, a link is treated as
// absent: the call never blocks on a pipe, never reads more than `bound` + 1 bytes and never
// throws.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t bound,
                                     Links links);

// The size of the regular file at `path` itself: 0 when nothing is there, nothing when
// something else is (a link, which is not followed, a folder, a pipe, a device).
std::optional<std::uintmax_t> own_regular_file_size(const std::filesystem::path& path);

// Appends `bytes` to the regular file at `path`, made when missing. A link there is not
// followed; a folder, a pipe or a device is not written, and a pipe never blocks the call.
// Returns false when nothing or not everything was written.
bool append_to_regular_file(const std::filesystem::path& path, std::string_view bytes);

// The reading half of read_file, shared by the platforms: reads through `read_some`
// (bytes read, 0 at the end, negative on a failure) until the end, starting with room for the
// `expected` bytes the file held when it was opened.
std::optional<std::string> read_bounded(
    std::size_t expected, std::size_t max_size,
    const std::function<std::ptrdiff_t(char* into, std::size_t capacity)>& read_some);

}  // namespace ffb
