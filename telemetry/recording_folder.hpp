#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/folder_files.hpp"

namespace ffb {

// The folder beside config.json that holds the recordings.
inline constexpr std::string_view RECORDINGS_FOLDER = "gravacoes";
// Recordings kept at most: one more is refused, never made room for by deleting.
inline constexpr std::size_t MAX_RECORDINGS = 50;
// A recording ends at whichever comes first.
inline constexpr double RECORDING_MAX_SECONDS = 30 * 60;
inline constexpr std::uintmax_t RECORDING_MAX_BYTES = 64 * 1024 * 1024;

// Longest title a player can give a recording.
inline constexpr std::size_t MAX_RECORDING_TITLE = 60;

// "YYYY-MM-DD_HH-MM-SS.ffbrec" for a recording started at `time` (UTC, so that names sort by
// time whatever the zone and its changes); from the second `attempt` on, "-N" before the
// extension, for two started in one second.
std::string recording_name(double time, int attempt = 0);
// Whether `name` has that form, with or without " " and a title before the extension: nothing
// else in the folder is ever listed or opened, so a name from outside holds no separator, no
// ".." and no other extension.
bool is_recording_name(std::string_view name);

// What a recording's name tells: its start (UTC seconds since the epoch) and the title the
// player gave it ("" for none). Only for a name that is_recording_name takes.
struct RecordingNameParts {
    double started = 0.0;
    std::string_view title;
};
RecordingNameParts recording_name_parts(std::string_view name);

// Whether a title (trimmed, 1 to MAX_RECORDING_TITLE characters) can go into a name: letters
// and digits without accents, spaces and - _ . , ( ) +, none at its ends but letters, digits
// and ( ). Nothing that a file name on any of the platforms would take otherwise.
bool is_recording_title(std::string_view title);
// `name` with its title replaced by `title` (none when empty), its start kept.
std::string retitled_recording_name(std::string_view name, std::string_view title);

// The recordings' folder, reached only through the names it lists. Writing and deleting a
// recording are virtual, so that a test can stand in for a disk that fills up.
class RecordingFolder {
  public:
    explicit RecordingFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    virtual ~RecordingFolder() = default;

    // The recordings now in the folder, by name (oldest first); links and anything else not a
    // regular file left out. Nothing when the folder cannot be read.
    std::optional<std::vector<FolderFile>> list() const;
    // The path of `name` when the folder lists it now; nothing for any other name.
    std::optional<std::filesystem::path> listed(std::string_view name) const;
    // Makes the folder and a new recording file named for `start`; its name, or nothing.
    std::optional<std::string> create(double start) const;
    // Appends `bytes` to the recording `name`; false when not all of them were written.
    virtual bool append(std::string_view name, std::string_view bytes) const;
    // Deletes the recording `name`; false when it could not be.
    virtual bool remove(std::string_view name) const;
    // Gives the recording `name` the name `to`, never over a file that has it; false when it
    // could not be.
    bool rename(std::string_view name, std::string_view to) const;
    std::filesystem::path path_of(std::string_view name) const { return folder_ / name; }

  private:
    std::filesystem::path folder_;
};

}  // namespace ffb
