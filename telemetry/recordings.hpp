#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/recording_commands.hpp"
#include "telemetry/telemetry_player.hpp"
#include "telemetry/telemetry_recorder.hpp"

namespace ffb {

// The player's recordings: made from the game's connection, listed, played back and deleted.
// Made once at start; the telemetry worker reaches it through `sink()`, the player's actions
// through its commands, from any thread.
class Recordings final : public RecordingCommands {
  public:
    Recordings(std::filesystem::path folder, State& state, SettingsStore& settings,
               Monitor& monitor, Clock& clock);

    // What the telemetry worker feeds: the live record shared with the playback, and the
    // recorder.
    const TelemetrySink& sink() const { return sink_; }

    std::string start_recording() override { return recorder_.start(); }
    std::string stop_recording() override { return recorder_.stop(); }
    std::string play(const std::string& name) override;
    std::string stop_playback() override { return player_.stop(); }
    std::string remove(const std::string& name) override;
    RecordingsStatus status() override;

  private:
    RecordingFolder folder_;
    LiveWriter live_;
    TelemetryRecorder recorder_;
    TelemetrySink sink_;
    TelemetryPlayer player_;
    // Lengths read from the files, by name and size: a listing reads only what changed.
    std::mutex lengths_mutex_;
    std::map<std::pair<std::string, std::uintmax_t>, double> lengths_;
};

}  // namespace ffb
