#include "telemetry/recording_folder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "host/regular_file.hpp"
#include "telemetry/recording_format.hpp"

namespace ffb {

namespace {

// Attempts at a free name within one second.
constexpr int NAME_ATTEMPTS = 10;

bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string recording_name(double time, int attempt) {
    using namespace std::chrono;
    const sys_seconds at{seconds(static_cast<long long>(std::floor(time)))};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss clock{at - day};
    char name[48];
    std::snprintf(name, sizeof name, "%04d-%02u-%02u_%02d-%02d-%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    std::string text = name;
    if (attempt > 0) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%d", attempt + 1);
        text += suffix;
    }
    text += RECORDING_EXTENSION;
    return text;
}

bool is_recording_name(std::string_view name) {
    // 2026-12-15_18-30-05[-N].ffbrec
    if (!name.ends_with(RECORDING_EXTENSION))
        return false;
    name.remove_suffix(RECORDING_EXTENSION.size());
    if (name.size() < 19)
        return false;
    const std::string_view stamp = name.substr(0, 19);
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const char expected = i == 4 || i == 7     ? '-'
                              : i == 10            ? '_'
                              : i == 13 || i == 16 ? '-'
                                                   : '0';
        if (expected == '0' ? !digits(stamp.substr(i, 1)) : stamp[i] != expected)
            return false;
    }
    const std::string_view suffix = name.substr(19);
    return suffix.empty() || (suffix.size() <= 3 && suffix[0] == '-' && digits(suffix.substr(1)));
}

std::optional<std::vector<FolderFile>> RecordingFolder::list() const {
    std::optional<std::vector<FolderFile>> files = list_folder_files(folder_);
    if (!files)
        return std::nullopt;
    std::erase_if(*files, [](const FolderFile& file) { return !is_recording_name(file.name); });
    // By start time, then by the number after it ("-2" before "-10").
    std::sort(files->begin(), files->end(), [](const FolderFile& a, const FolderFile& b) {
        return std::make_tuple(a.name.substr(0, 19), a.name.size(), a.name) <
               std::make_tuple(b.name.substr(0, 19), b.name.size(), b.name);
    });
    return files;
}

std::optional<std::filesystem::path> RecordingFolder::listed(std::string_view name) const {
    if (!is_recording_name(name))
        return std::nullopt;
    const std::optional<std::vector<FolderFile>> files = list();
    if (!files || std::none_of(files->begin(), files->end(),
                               [name](const FolderFile& file) { return file.name == name; })) {
        return std::nullopt;
    }
    return path_of(name);
}

std::optional<std::string> RecordingFolder::create(double start) const {
    if (!make_own_folder(folder_))
        return std::nullopt;
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = recording_name(start, attempt);
        if (create_new_file(path_of(name)))
            return name;
    }
    return std::nullopt;
}

bool RecordingFolder::append(std::string_view name, std::string_view bytes) const {
    return append_to_regular_file(path_of(name), bytes);
}

bool RecordingFolder::remove(std::string_view name) const {
    return delete_own_file(path_of(name));
}

}  // namespace ffb
