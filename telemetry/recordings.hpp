#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "telemetry/telemetry_player.hpp"
#include "telemetry/telemetry_recorder.hpp"

namespace ffb {

struct RecordingItem {
    std::string name;
    double seconds = 0.0;
    std::uintmax_t bytes = 0;
    std::string title;     // the player's, "" for none
    double started = 0.0;  // UTC seconds since the epoch, from the name
    std::string vehicle;   // the first the stream named, "" for none
};

// The first vehicle name a recording's stream gives, as the live record would take it; "" when
// it gives none or is no recording.
std::string recorded_vehicle(std::string_view text);

struct RecordingsStatus {
    bool recording = false;  // asked for or under way
    bool waiting = false;    // asked for, waiting for the game to connect
    std::optional<std::string> playing;
    std::optional<double> position;
    std::vector<RecordingItem> items;
};

// The player's recordings: made from the game's connection, listed, played back and deleted.
// Made once at start; the telemetry worker reaches it through `sink()`, the dashboard through
// the calls below, from any thread. Each call returns empty text on success, else the message
// for the player. A name is only ever one that the folder lists now.
class Recordings {
  public:
    Recordings(std::filesystem::path folder, State& state, SettingsStore& settings,
               Monitor& monitor, Clock& clock);

    // What the telemetry worker feeds: the live record shared with the playback, and the
    // recorder.
    const TelemetrySink& sink() const { return sink_; }

    std::string start_recording() { return recorder_.start(); }
    std::string stop_recording() { return recorder_.stop(); }
    std::string play(const std::string& name);
    std::string stop_playback() { return player_.stop(); }
    std::string remove(const std::string& name);
    // Gives the recording `name` the title `title` (trimmed; empty takes the title away).
    std::string rename(const std::string& name, std::string_view title);
    RecordingsStatus status();
    // Whether a playback holds the live record now; reads no file.
    bool playing() const { return live_.holder() == LiveWriter::Holder::playback; }

  private:
    // Why `name` cannot be deleted or renamed now; empty when it can.
    std::string in_use(const std::string& name) const;

    RecordingFolder folder_;
    LiveWriter live_;
    TelemetryRecorder recorder_;
    TelemetrySink sink_;
    TelemetryPlayer player_;
    // What was read from the files, by name and size: a listing reads only what changed.
    struct ReadFromFile {
        double seconds = 0.0;
        std::string vehicle;
    };
    std::mutex lengths_mutex_;
    std::map<std::pair<std::string, std::uintmax_t>, ReadFromFile> lengths_;
};

}  // namespace ffb
