/*
 * Builds, checks and takes apart the file names of recordings, and carries out the folder's
 * operations on them. split_name is the one parser: the name check, the start time, the retitling
 * and the sorting all go through it, so they agree on what a name is. list() filters the folder
 * with it, and listed() gives a path only for a name in such a list. append, remove and rename
 * check no name themselves, so their callers must pass names that came from create() or from a
 * listing.
 */
#include "telemetry/recording_folder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "host/file_replace.hpp"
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
    // Rounded down, so a recording keeps the second it began in: 86399.9 becomes 86399, which is
    // named 1970-01-01_23-59-59.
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
        // Attempt 0 has no number and attempt 1 gives "-2". The last of the NAME_ATTEMPTS gives
        // "-10", which still fits the two digits split_name accepts; raise that limit along with
        // the attempts if they ever pass 99.
        std::snprintf(suffix, sizeof suffix, "-%d", attempt + 1);
        text += suffix;
    }
    text += RECORDING_EXTENSION;
    return text;
}

namespace {

// Length of "2026-12-15_18-30-05": ten for the date, one for the underscore, eight for the time.
constexpr std::size_t STAMP_SIZE = 19;

bool title_inner(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(" -_.,()+").find(c) != std::string_view::npos;
}

bool title_end(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '(' ||
           c == ')';
}

// A name split at its parts: the stamp, "-N" (or nothing) and the title (or nothing), without
// the extension; nothing when it has not the form.
struct SplitName {
    // Views into the name that was split, good only as long as its characters are. `number` keeps
    // its dash, so it can be put back into a name as it stands.
    std::string_view stamp, number, title;
};

std::optional<SplitName> split_name(std::string_view name) {
    // 2026-12-15_18-30-05[-N][ title].ffbrec
    if (!name.ends_with(RECORDING_EXTENSION))
        return std::nullopt;
    name.remove_suffix(RECORDING_EXTENSION.size());
    if (name.size() < STAMP_SIZE)
        return std::nullopt;
    const std::string_view stamp = name.substr(0, STAMP_SIZE);
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        // The character the form wants at this place, where '0' stands for any digit.
        const char expected = i == 4 || i == 7     ? '-'
                              : i == 10            ? '_'
                              : i == 13 || i == 16 ? '-'
                                                   : '0';
        if (expected == '0' ? !digits(stamp.substr(i, 1)) : stamp[i] != expected)
            return std::nullopt;
    }
    std::string_view rest = name.substr(STAMP_SIZE);
    std::string_view number;
    if (rest.starts_with('-')) {
        // Without a title, find gives npos and the number runs to the end. For "-2 volta" the
        // number is "-2" and " volta" is left for the title.
        const std::size_t end = std::min(rest.find(' '), rest.size());
        number = rest.substr(0, end);
        // Three characters count the dash, so "-99" passes and "-100" does not. A dash alone fails
        // because digits() refuses an empty text.
        if (number.size() > 3 || !digits(number.substr(1)))
            return std::nullopt;
        rest.remove_prefix(end);
    }
    std::string_view title;
    if (!rest.empty()) {
        if (rest[0] != ' ' || !is_recording_title(rest.substr(1)))
            return std::nullopt;
        title = rest.substr(1);
    }
    return SplitName{stamp, number, title};
}

int number_of(std::string_view text) {
    int value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

}  // namespace

bool is_recording_name(std::string_view name) {
    return split_name(name).has_value();
}

// The test for an empty title must come first, since front() and back() need a character. The size
// is in bytes, which equals characters here because title_inner takes only ASCII.
bool is_recording_title(std::string_view title) {
    return !title.empty() && title.size() <= MAX_RECORDING_TITLE && title_end(title.front()) &&
           title_end(title.back()) && std::all_of(title.begin(), title.end(), title_inner);
}

// The title returned is a view into `name`, so it must not outlive it. A name of another form
// gives a start of 0.0 and no title.
RecordingNameParts recording_name_parts(std::string_view name) {
    const std::optional<SplitName> split = split_name(name);
    if (!split)
        return {};
    using namespace std::chrono;
    // Fixed offsets into the stamp, whose digits split_name has already checked.
    // "1970-01-02_00-00-05" gives one day and five seconds, 86405.
    const std::string_view s = split->stamp;
    const year_month_day date{year{number_of(s.substr(0, 4))},
                              month{static_cast<unsigned>(number_of(s.substr(5, 2)))},
                              day{static_cast<unsigned>(number_of(s.substr(8, 2)))}};
    const sys_seconds at = sys_days{date} + hours{number_of(s.substr(11, 2))} +
                           minutes{number_of(s.substr(14, 2))} +
                           seconds{number_of(s.substr(17, 2))};
    return {static_cast<double>(at.time_since_epoch().count()), split->title};
}

// Keeps the number as well as the stamp: "2026-12-15_18-30-05-2 a.ffbrec" with the title "b"
// becomes "2026-12-15_18-30-05-2 b.ffbrec". A name of another form comes back unchanged.
std::string retitled_recording_name(std::string_view name, std::string_view title) {
    const std::optional<SplitName> split = split_name(name);
    if (!split)
        return std::string(name);
    std::string renamed(split->stamp);
    renamed.append(split->number);
    if (!title.empty())
        renamed.append(" ").append(title);
    return renamed.append(RECORDING_EXTENSION);
}

std::optional<std::vector<FolderFile>> RecordingFolder::list() const {
    std::optional<std::vector<FolderFile>> files = list_folder_files(folder_);
    if (!files)
        return std::nullopt;
    std::erase_if(*files, [](const FolderFile& file) { return !is_recording_name(file.name); });
    // By start time, then by the number after it ("-2" before "-10"), whatever the titles.
    const auto order = [](const FolderFile& file) {
        // Never empty here: names that do not split were erased above, so this must stay after the
        // filter.
        const SplitName split = *split_name(file.name);
        // The number's length is compared before its text, as "-10" would otherwise sort before
        // "-2". No number has length 0 and comes first. The whole name settles ties between files
        // that differ only in title.
        return std::make_tuple(split.stamp, split.number.size(), split.number, file.name);
    };
    std::sort(files->begin(), files->end(),
              [&order](const FolderFile& a, const FolderFile& b) { return order(a) < order(b); });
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

bool RecordingFolder::rename(std::string_view name, std::string_view to) const {
    return move_without_replacing(path_of(name), path_of(to));
}

}  // namespace ffb
