#include "telemetry/recordings.hpp"

#include <algorithm>

#include "host/regular_file.hpp"

namespace ffb {

namespace {

// A recording stops at RECORDING_MAX_BYTES; a hand-written one may hold a little more.
constexpr std::size_t MAX_PLAYED_BYTES = RECORDING_MAX_BYTES + 1024 * 1024;

constexpr const char* UNKNOWN_NAME = "Gravacao nao encontrada";

}  // namespace

Recordings::Recordings(std::filesystem::path folder, State& state, SettingsStore& settings,
                       Monitor& monitor, Clock& clock)
    : folder_(std::move(folder)),
      recorder_(folder_, monitor),
      sink_{state, settings, monitor, &live_, &recorder_},
      player_(sink_, clock) {}

std::string Recordings::play(const std::string& name) {
    const std::optional<std::filesystem::path> path = folder_.listed(name);
    if (!path)
        return UNKNOWN_NAME;
    std::optional<std::string> text = read_file(*path, MAX_PLAYED_BYTES, Links::refuse);
    if (!text)
        return "A gravacao nao pode ser lida";
    return player_.play(name, std::move(*text));
}

std::string Recordings::remove(const std::string& name) {
    const std::optional<std::filesystem::path> path = folder_.listed(name);
    if (!path)
        return UNKNOWN_NAME;
    if (player_.status().name == name)
        return "A gravacao esta tocando: pare-a antes";
    if (recorder_.writing() == name)
        return "A gravacao esta em andamento: pare-a antes";
    if (!folder_.remove(name))
        return "A gravacao nao pode ser apagada";
    return "";
}

RecordingsStatus Recordings::status() {
    RecordingsStatus status;
    status.recording = recorder_.active();
    status.waiting = recorder_.waiting();
    const TelemetryPlayer::Status playing = player_.status();
    status.playing = playing.name;
    status.position = playing.position;
    const std::optional<std::vector<FolderFile>> files = folder_.list();
    if (!files)
        return status;
    // The one being written grows at every write: it says how long it is, and it is read once
    // it is finished.
    const std::optional<TelemetryRecorder::Progress> writing = recorder_.progress();
    const std::lock_guard lock(lengths_mutex_);
    std::map<std::pair<std::string, std::uintmax_t>, double> lengths;
    for (const FolderFile& file : *files) {
        if (writing && file.name == writing->name) {
            status.items.push_back({file.name, writing->seconds, writing->bytes});
            continue;
        }
        const auto key = std::make_pair(file.name, file.bytes);
        auto known = lengths_.find(key);
        double seconds = 0.0;
        if (known != lengths_.end()) {
            seconds = known->second;
        } else if (const std::optional<std::string> text =
                       read_file(folder_.path_of(file.name), MAX_PLAYED_BYTES, Links::refuse)) {
            seconds = recording_seconds(*text).value_or(0.0);
        }
        lengths.emplace(key, seconds);
        status.items.push_back({file.name, seconds, file.bytes});
    }
    lengths_ = std::move(lengths);
    return status;
}

}  // namespace ffb
