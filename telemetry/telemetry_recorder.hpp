#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "monitor/monitor.hpp"
#include "telemetry/recording_folder.hpp"

namespace ffb {

// Records the game's connection as the telemetry worker receives it, each read with its time,
// into a new file of the recordings' folder. The player starts and stops it from any thread; the
// worker feeds it. A recording that cannot be written stops, with a line in the journal, and the
// worker goes on as if none had been asked for: recording never holds up or changes the stream.
class TelemetryRecorder {
  public:
    // Bytes kept in memory before they are appended to the file, and the longest they wait.
    static constexpr std::size_t FLUSH_BYTES = 64 * 1024;
    static constexpr double FLUSH_SECONDS = 1.0;

    TelemetryRecorder(const RecordingFolder& folder, Monitor& monitor)
        : folder_(folder), monitor_(monitor) {}
    TelemetryRecorder(const TelemetryRecorder&) = delete;
    TelemetryRecorder& operator=(const TelemetryRecorder&) = delete;

    // The player's "Gravar": with a game connected, recording starts with the next read; without
    // one, with the next connection. Empty on success, else the message for the player.
    std::string start();
    // The player's "Parar": what was received so far stays in the file. Empty on success.
    std::string stop();
    // Asked for or under way.
    bool active() const;
    // Waiting for a connection.
    bool waiting() const;
    // The file being written, while one is.
    std::optional<std::string> writing() const;
    // The recording being written, as the list shows it: known here without reading the file,
    // which grows at every write.
    struct Progress {
        std::string name;
        double seconds = 0.0;      // the time of its last read
        std::uintmax_t bytes = 0;  // written and still waiting to be
    };
    std::optional<Progress> progress() const;

    // From the telemetry worker. `resume` gives, at the start of a recording in the middle of a
    // connection, the text that puts a reader where the connection stands (the header names in
    // force, the message still arriving), so that the recording plays on its own. Times are the
    // clock's monotonic seconds; the file is named for the monitor's wall-clock time of day.
    void connection_opened(double now);
    void read(double now, std::string_view bytes, const std::function<std::string()>& resume);
    void connection_closed();

  private:
    enum class Phase { idle, asked, recording };

    void begin(double now);
    void append(double now, std::string_view bytes);
    void finish(std::string_view why);
    bool flush();

    const RecordingFolder& folder_;
    Monitor& monitor_;
    mutable std::mutex mutex_;
    Phase phase_ = Phase::idle;
    bool connected_ = false;
    std::string name_;
    double start_ = 0.0;
    std::uint64_t last_micros_ = 0;  // the time of the last record
    double last_flush_ = 0.0;
    std::uintmax_t size_ = 0;  // written and waiting
    std::string waiting_;      // not yet appended to the file
};

}  // namespace ffb
