#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ffb {

struct RecordingItem {
    std::string name;
    double seconds = 0.0;
    std::uintmax_t bytes = 0;
    std::string title;     // the player's, "" for none
    double started = 0.0;  // UTC seconds since the epoch, from the name
    std::string vehicle;   // the first the stream named, "" for none
};

struct RecordingsStatus {
    bool recording = false;  // asked for or under way
    bool waiting = false;    // asked for, waiting for the game to connect
    std::optional<std::string> playing;
    std::optional<double> position;
    std::vector<RecordingItem> items;
};

// What the player can do with the telemetry recordings. The recorder and the player live with
// the telemetry, above the actions, so the actions reach them through this. Each command
// returns empty text on success, else the message for the player; a name is only ever one that
// the folder lists now. Safe from any thread.
class RecordingCommands {
  public:
    virtual std::string start_recording() = 0;
    virtual std::string stop_recording() = 0;
    virtual std::string play(const std::string& name) = 0;
    virtual std::string stop_playback() = 0;
    virtual std::string remove(const std::string& name) = 0;
    // Gives the recording `name` the title `title` (trimmed; empty takes the title away).
    virtual std::string rename(const std::string& name, std::string_view title) = 0;
    virtual RecordingsStatus status() = 0;
    // Whether a playback holds the live record now; reads no file.
    virtual bool playing() const = 0;

  protected:
    ~RecordingCommands() = default;
};

}  // namespace ffb
