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

// The first vehicle name a recording's stream gives, as the live record would take it; "" when
// it gives none or is no recording.
std::string recorded_vehicle(std::string_view text);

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
    std::string rename(const std::string& name, std::string_view title) override;
    RecordingsStatus status() override;
    bool playing() const override { return live_.holder() == LiveWriter::Holder::playback; }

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
