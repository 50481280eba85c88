#include "monitor/journal.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "host/file_replace.hpp"
#include "host/local_time.hpp"
#include "host/regular_file.hpp"
#include "text/plain_text.hpp"

namespace ffb {

namespace {

// Cut at MAX_TEXT bytes, never inside a character. Besides the ASCII controls, the C1 controls
// (NEL among them) and the line and paragraph separators end a line for many readers of a log.
std::string clean_text(std::string_view text) {
    const std::string_view cut = cut_to_bytes(text, Journal::MAX_TEXT);
    std::string clean;
    clean.reserve(cut.size());
    for (std::size_t at = 0; at < cut.size();) {
        const Utf8Sequence sequence = utf8_sequence_at(cut, at);
        const std::size_t length = sequence.whole() ? sequence.length : 1;
        const char32_t code = sequence.whole() ? sequence.code : 0xFFFD;
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029)
            clean += ' ';
        else
            clean += cut.substr(at, length);
        at += length;
    }
    return clean;
}

}  // namespace

JournalEvent Journal::Line::event() const {
    return {time, count == 1 ? said : said + " (" + std::to_string(count) + "x)"};
}

void Journal::add(std::string_view text) {
    std::string said = clean_text(text);
    const double time = clock_.now();
    const double seen = clock_.monotonic();
    {
        std::lock_guard lock(mutex_);
        // Only lines seen within the window can be repeated, and they are the newest ones.
        auto again = events_.rbegin();
        while (again != events_.rend() && seen - again->seen <= REPEAT_WINDOW &&
               again->said != said)
            ++again;
        if (again != events_.rend() && seen - again->seen <= REPEAT_WINDOW) {
            Line line = std::move(*again);
            events_.erase(std::next(again).base());
            line.count += 1;
            line.time = time;
            line.seen = seen;
            events_.push_back(std::move(line));
        } else {
            if (events_.size() == JOURNAL_CAPACITY)
                events_.pop_front();
            events_.push_back({std::move(said), 1, time, seen});
        }
        if (unlogged_.size() == JOURNAL_CAPACITY)
            unlogged_.pop_front();
        unlogged_.push_back(events_.back().event());
    }
    if (log_)
        log_->ask();
}

std::vector<JournalEvent> Journal::events() const {
    std::lock_guard lock(mutex_);
    std::vector<JournalEvent> events;
    events.reserve(events_.size());
    for (const Line& line : events_)
        events.push_back(line.event());
    return events;
}

std::vector<JournalEvent> Journal::take_unlogged() {
    std::lock_guard lock(mutex_);
    std::vector<JournalEvent> taken(std::make_move_iterator(unlogged_.begin()),
                                    std::make_move_iterator(unlogged_.end()));
    unlogged_.clear();
    return taken;
}

std::string log_line(const JournalEvent& event, long utc_offset) {
    using namespace std::chrono;
    const sys_seconds time{seconds(static_cast<long long>(std::floor(event.time)) + utc_offset)};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    const long offset_minutes = std::labs(utc_offset) / 60;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u %02d:%02d:%02d %c%02ld%02ld ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), utc_offset < 0 ? '-' : '+',
                  offset_minutes / 60, offset_minutes % 60);
    return stamp + event.text + "\n";
}

bool append_to_log(const std::filesystem::path& path, std::string_view lines) {
    // Neither name is followed when it is a link, nor opened when it is a pipe: a link planted
    // there would have the log write into its target, a FIFO would hold the writer for good.
    const std::optional<std::uintmax_t> size = own_regular_file_size(path);
    if (!size)
        return false;
    if (*size + lines.size() < LOG_LIMIT)
        return append_to_regular_file(path, lines);

    // A log grown far past the limit (by another program, or planted) is not read into memory,
    // where it could take all there is: it is started over.
    const std::string old = read_file(path, 2 * LOG_LIMIT, Links::follow).value_or(std::string());
    // The older half ends at a line end, so neither file starts in the middle of a line.
    std::size_t cut = old.find('\n', old.size() / 2);
    cut = cut == std::string::npos ? old.size() : cut + 1;
    std::filesystem::path rolled = path;
    rolled += ".1";
    std::string newer = old.substr(cut);
    newer += lines;
    // A batch larger than the whole limit keeps only its newest part.
    if (newer.size() >= LOG_LIMIT) {
        const std::size_t from = newer.find('\n', newer.size() - LOG_LIMIT / 2);
        newer.erase(0, from == std::string::npos ? newer.size() : from + 1);
    }
    // Both written as a save writes: a new file put in the name's place, whatever stood there.
    return (cut == 0 || replace_file(rolled, std::string_view(old).substr(0, cut))) &&
           replace_file(path, newer);
}

void Journal::log_to(FileWorker& worker, const std::filesystem::path& path) {
    log_ = std::make_unique<CoalescedJob>(&worker, [this, path] {
        std::string lines;
        for (const JournalEvent& event : take_unlogged())
            lines += log_line(event, utc_offset_at(event.time));
        // A log that cannot be written is not the player's concern; the journal goes on.
        if (!lines.empty())
            append_to_log(path, lines);
    });
    log_->ask();
}

}  // namespace ffb
