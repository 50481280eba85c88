#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ffb {

// Files of one folder of the program's own (the recordings), handled by name. None of these
// follows a link that stands at the name itself: a link planted in the folder never makes the
// program read, write or delete what it points to. They are read with read_file and
// Links::refuse (host/regular_file.hpp).

struct FolderFile {
    std::string name;  // ASCII only; other names are left out
    std::uintmax_t bytes = 0;
    bool operator==(const FolderFile&) const = default;
};

// Makes `folder` when it is missing. True when a real folder stands there, not a link to one.
bool make_own_folder(const std::filesystem::path& folder);

// The regular files directly in `folder`; links, folders, devices and pipes are left out. Empty
// when the folder does not exist; nothing when it cannot be read.
std::optional<std::vector<FolderFile>> list_folder_files(const std::filesystem::path& folder);

// Creates `path` as a new, empty regular file. False when anything stands there already, a
// link (dangling or not) included.
bool create_new_file(const std::filesystem::path& path);

// Deletes the regular file at `path`; anything else there (a link, a folder) is left alone.
bool delete_own_file(const std::filesystem::path& path);

}  // namespace ffb
