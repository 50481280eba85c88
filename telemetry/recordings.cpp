/*
 * Carries out what the player asks of the recordings: play, delete, rename and list them. Each
 * action looks the name up in the folder's present listing before it touches a file, and a refusal
 * comes back as a text for the player, with an empty one for a finished delete or rename. The
 * recorder and the player share one sink, and both are asked whether a file is in use before it is
 * changed. status() gathers their state and the list, and remembers what it read from each file.
 */
#include "telemetry/recordings.hpp"

#include <algorithm>

#include "host/regular_file.hpp"
#include "telemetry/recording_format.hpp"
#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"
#include "text/plain_text.hpp"

namespace ffb {

namespace {

// A recording stops at RECORDING_MAX_BYTES; a hand-written one may hold a little more.
constexpr std::size_t MAX_PLAYED_BYTES = RECORDING_MAX_BYTES + 1024 * 1024;

constexpr const char* UNKNOWN_NAME = "Gravacao nao encontrada";

}  // namespace

// Stops at the first name that arrives, so often only the start of the text is walked. A text that
// ends or breaks before one gives "".
std::string recorded_vehicle(std::string_view text) {
    RecordingReader reader(text);
    if (reader.opening() != RecordingReader::Opening::ok)
        return "";
    // Walked as the game's connection is, into a record of its own, until a name arrives.
    State scratch;
    // One stream and one header serve the whole walk, so what they hold carries over from one read
    // to the next.
    TelemetryStream stream;
    HeaderFields header;
    while (const std::optional<RecordedRead> read = reader.next()) {
        for (const std::string& message : stream.receive(read->bytes)) {
            header = apply_telemetry_message(scratch, message, std::move(header));
            if (std::string name = scratch.vehicle_name.load(); !name.empty())
                return name;
        }
    }
    return "";
}

// sink_ holds the addresses of this object's own live_ and recorder_, and player_ is built on
// sink_. Members are built in the order the class declares them, whatever the order here.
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

// Gives the reason a recording must not be changed now, or "" when it is free. remove() and
// rename() ask it just before they act.
std::string Recordings::in_use(const std::string& name) const {
    if (player_.status().name == name)
        return "A gravacao esta tocando: pare-a antes";
    if (recorder_.writing() == name)
        return "A gravacao esta em andamento: pare-a antes";
    return "";
}

std::string Recordings::remove(const std::string& name) {
    const std::optional<std::filesystem::path> path = folder_.listed(name);
    if (!path)
        return UNKNOWN_NAME;
    if (const std::string busy = in_use(name); !busy.empty())
        return busy;
    if (!folder_.remove(name))
        return "A gravacao nao pode ser apagada";
    return "";
}

std::string Recordings::rename(const std::string& name, std::string_view title) {
    // A title of nothing but space becomes empty, which takes the title off the recording.
    const std::string wanted(trim_space(title));
    if (!wanted.empty() && !is_recording_title(wanted)) {
        return "Nome invalido: use de 1 a " + std::to_string(MAX_RECORDING_TITLE) +
               " letras sem acento, numeros, espacos e - _ . , ( ) +";
    }
    // The whole list is fetched, rather than one path from listed(), because the titles in it are
    // compared below.
    const std::optional<std::vector<FolderFile>> files = folder_.list();
    if (!files || std::none_of(files->begin(), files->end(),
                               [&name](const FolderFile& file) { return file.name == name; })) {
        return UNKNOWN_NAME;
    }
    if (const std::string busy = in_use(name); !busy.empty())
        return busy;
    const std::string renamed = retitled_recording_name(name, wanted);
    // Nothing to do, and it must end here: the move never replaces a file, and the target would be
    // the recording itself.
    if (renamed == name)
        return "";
    // Told apart by the player, and by a file system that ignores case.
    const auto same = [](std::string_view a, std::string_view b) {
        // Given both ends, equal also compares lengths, so "volta" matches "Volta" but not "volta
        // 2". The casts are needed because tolower is undefined for negative values.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    };
    for (const FolderFile& file : *files) {
        // The recording itself is passed over, so that a player can change just the case of its
        // title. Recordings without a title never clash, as their stamps and numbers tell them
        // apart.
        if (file.name != name && !wanted.empty() &&
            same(recording_name_parts(file.name).title, wanted)) {
            return "Ja existe uma gravacao com esse nome";
        }
    }
    if (!folder_.rename(name, renamed))
        return "A gravacao nao pode ser renomeada";
    return "";
}

RecordingsStatus Recordings::status() {
    RecordingsStatus status;
    status.recording = recorder_.active();
    status.waiting = recorder_.waiting();
    const TelemetryPlayer::Status playing = player_.status();
    status.playing = playing.name;
    status.position = playing.position;
    // When the folder cannot be read, the list stays empty but the recording and playing fields
    // are already filled.
    const std::optional<std::vector<FolderFile>> files = folder_.list();
    if (!files)
        return status;
    // The one being written grows at every write: it says how long it is, and it is read once
    // it is finished.
    const std::optional<TelemetryRecorder::Progress> writing = recorder_.progress();
    const std::lock_guard lock(lengths_mutex_);
    // Built anew from the files listed now and swapped in at the end, so entries for files
    // deleted, renamed or resized since the last call drop out.
    std::map<std::pair<std::string, std::uintmax_t>, ReadFromFile> lengths;
    for (const FolderFile& file : *files) {
        const RecordingNameParts parts = recording_name_parts(file.name);
        RecordingItem item{file.name, 0.0, file.bytes, std::string(parts.title), parts.started, ""};
        if (writing && file.name == writing->name) {
            // What the game drives now is what it is being made with.
            item.seconds = writing->seconds;
            // Taken from the same progress as the seconds, so the two agree; the size in the
            // listing may be older.
            item.bytes = writing->bytes;
            item.vehicle = sink_.state.vehicle_name.load();
            status.items.push_back(std::move(item));
            continue;
        }
        // A finished file is read in full once and again only when its name or size changes. One
        // that could not be read is kept too, as 0.0 seconds and no vehicle.
        const auto key = std::make_pair(file.name, file.bytes);
        auto known = lengths_.find(key);
        ReadFromFile read;
        if (known != lengths_.end()) {
            read = known->second;
        } else if (const std::optional<std::string> text =
                       read_file(folder_.path_of(file.name), MAX_PLAYED_BYTES, Links::refuse)) {
            read = {recording_seconds(*text).value_or(0.0), recorded_vehicle(*text)};
        }
        item.seconds = read.seconds;
        item.vehicle = read.vehicle;
        // Moved from only after the item has taken its copies.
        lengths.emplace(key, std::move(read));
        status.items.push_back(std::move(item));
    }
    lengths_ = std::move(lengths);
    return status;
}

}  // namespace ffb
