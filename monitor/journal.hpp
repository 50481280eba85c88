#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.hpp"
#include "host/file_worker.hpp"

namespace ffb {

struct JournalEvent {
    double time;  // wall-clock seconds; of its latest time when the line came again
    // As shown and logged: a line said again within REPEAT_WINDOW of its last time carries the
    // count of its times, "Telemetria parada (3x)".
    std::string text;
};

// The last notable events of this run, for the dashboard and the log file. Any thread may add
// to it; adding takes a short lock and never touches a file, so the force-feedback worker can
// report too. The log file is written on a file worker (log_to).
//
// A line said again within REPEAT_WINDOW of its last time (a stream that stalls and resumes,
// a wheel that drops out and back) is not a new line: the one already there counts it and moves
// to the end with its new time, so a flapping pair stays two lines and the rest stays in view.
// The log, which keeps every time, gets each saying as a line of its own with the count so far.
class Journal {
  public:
    static constexpr std::size_t JOURNAL_CAPACITY = 200;
    // Longest text kept for one event; a longer one (a vehicle name runs into it) is cut.
    static constexpr std::size_t MAX_TEXT = 200;
    // Seconds, on the monotonic clock, within which a line said again is counted, not added.
    static constexpr double REPEAT_WINDOW = 5.0;

    explicit Journal(Clock& clock) : clock_(clock) {}

    // Control characters become spaces, so a text from outside cannot forge a line of the log.
    void add(std::string_view text);

    // Oldest first.
    std::vector<JournalEvent> events() const;

    // Takes every event waiting for the log, oldest first; none when none waits. At most
    // JOURNAL_CAPACITY wait: when the log falls behind, the oldest are dropped.
    std::vector<JournalEvent> take_unlogged();

    // From now on every event, and those already waiting, is appended to the log at `path` by
    // `worker`, which outlives the journal's use. Called once, before any other thread adds.
    void log_to(FileWorker& worker, const std::filesystem::path& path);

  private:
    struct Line {
        std::string said;   // as added, after cleaning
        std::size_t count;  // times said in a row of repeats
        double time;        // wall clock of the latest time
        double seen;        // monotonic clock of the latest time
        JournalEvent event() const;
    };

    Clock& clock_;
    mutable std::mutex mutex_;
    // Oldest first, which is also the order of their latest times.
    std::deque<Line> events_;
    std::deque<JournalEvent> unlogged_;
    // Set once by log_to before other threads add, then only asked.
    std::unique_ptr<CoalescedJob> log_;
};

// Size that the log file stays under; beyond it the older half goes to the ".1" file.
inline constexpr std::uintmax_t LOG_LIMIT = 1024 * 1024;

// One line of the log: "YYYY-MM-DD HH:MM:SS +HHMM text" and a line end, in the local time that
// is `utc_offset` seconds ahead of UTC, as the page shows its times, with that offset written.
std::string log_line(const JournalEvent& event, long utc_offset);

// Appends `lines` to the log at `path`. When the file would reach LOG_LIMIT, its older half
// (whole lines) replaces `path` + ".1" and the newer half stays; a file already more than
// twice the limit is started over without being read. Returns false when the file cannot be
// written; the caller goes on without it.
bool append_to_log(const std::filesystem::path& path, std::string_view lines);

}  // namespace ffb
