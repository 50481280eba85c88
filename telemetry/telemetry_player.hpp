#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "host/clock.hpp"
#include "telemetry/recording_format.hpp"
#include "telemetry/telemetry_loop.hpp"

namespace ffb {

// Longest wait between two looks at whether a playback must stop: a game that connects takes
// over within about this time.
inline constexpr double PLAYBACK_STEP = 0.01;

enum class PlaybackEnd { finished, stopped, broken };

// Hands each read of `reader` to `feed` when its recorded time has passed since the call began,
// by the clock's monotonic reading. `stop` is asked before each read and while waiting; `position`
// (when given) is kept at the seconds played.
PlaybackEnd play_reads(RecordingReader& reader, Clock& clock, const std::function<bool()>& stop,
                       const std::function<void(std::string_view)>& feed,
                       std::atomic<double>* position = nullptr);

// Plays recordings through the telemetry path on a thread of its own, as one connection, while
// no game is connected. `sink.live` is required: the game's connection stops the playback.
class TelemetryPlayer {
  public:
    TelemetryPlayer(const TelemetrySink& sink, Clock& clock) : sink_(sink), clock_(clock) {}
    ~TelemetryPlayer();
    TelemetryPlayer(const TelemetryPlayer&) = delete;
    TelemetryPlayer& operator=(const TelemetryPlayer&) = delete;

    // Starts playing the recording `text`, named `name`. Empty on success, else the message for
    // the player (a game connected, a playback already going, a file of a newer version or no
    // recording at all).
    std::string play(const std::string& name, std::string text);
    // Empty on success, else the message.
    std::string stop();

    struct Status {
        std::optional<std::string> name;  // the recording playing
        std::optional<double> position;   // seconds played
    };
    Status status() const;

  private:
    void run(std::string name, std::string text);

    const TelemetrySink sink_;
    Clock& clock_;
    std::mutex thread_mutex_;
    std::thread thread_;
    mutable std::mutex status_mutex_;
    std::optional<std::string> playing_;
    std::atomic<double> position_{0.0};
};

}  // namespace ffb
