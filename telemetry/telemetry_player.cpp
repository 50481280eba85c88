/*
 * Plays a recording in real time through a TelemetryConnection, so the live record takes it as it
 * takes the game's reads. play() checks the text, takes hold of the record and starts the thread;
 * run() feeds the reads, closes the connection and lets the record go. stop() and the destructor
 * ask through the shared LiveWriter, which the thread looks at between short sleeps.
 */
#include "telemetry/telemetry_player.hpp"

#include <algorithm>
#include <cstdio>

namespace ffb {

PlaybackEnd play_reads(RecordingReader& reader, Clock& clock, const std::function<bool()>& stop,
                       const std::function<void(std::string_view)>& feed,
                       std::atomic<double>* position) {
    const double start = clock.monotonic();
    const auto played = [&] {
        if (position)
            position->store(clock.monotonic() - start);
    };
    while (const std::optional<RecordedRead> read = reader.next()) {
        // Due times count from the start, not from the read before, so delays do not add up:
        // started at 100.0, a read at 2500000 micros is due at 102.5 however late the others were.
        const double due = start + static_cast<double>(read->micros) / 1e6;
        for (double now = clock.monotonic(); now < due; now = clock.monotonic()) {
            if (stop())
                return PlaybackEnd::stopped;
            clock.sleep(std::min(due - now, PLAYBACK_STEP));
            played();
        }
        // Reads already due skip the waiting loop; without this look, a run of them could not be
        // interrupted.
        if (stop())
            return PlaybackEnd::stopped;
        feed(read->bytes);
        played();
    }
    // The reader gives nothing both at its end and at an invalid record; only broken() tells them
    // apart.
    return reader.broken() ? PlaybackEnd::broken : PlaybackEnd::finished;
}

// The request comes before the join, which would otherwise last until the recording ends. The join
// is needed because run() uses this object's members, and destroying a joinable std::thread ends
// the program.
TelemetryPlayer::~TelemetryPlayer() {
    sink_.live->ask_playback_to_stop();
    const std::lock_guard lock(thread_mutex_);
    if (thread_.joinable())
        thread_.join();
}

std::string TelemetryPlayer::play(const std::string& name, std::string text) {
    switch (RecordingReader(text).opening()) {
        case RecordingReader::Opening::ok:
            break;
        case RecordingReader::Opening::newer_version:
            return "A gravacao e de uma versao mais nova do programa";
        case RecordingReader::Opening::not_a_recording:
            return "O arquivo nao e uma gravacao";
    }
    // Held until the new thread is stored, so two calls cannot join or replace `thread_` at once.
    const std::lock_guard lock(thread_mutex_);
    if (!sink_.live->try_hold(LiveWriter::Holder::playback)) {
        return sink_.live->holder() == LiveWriter::Holder::playback
                   ? "Uma gravacao ja esta tocando: pare-a antes"
                   : "O jogo esta conectado: a reproducao so toca sem o jogo";
    }
    // The thread of the playback before this one has let the record go, and ends now.
    if (thread_.joinable())
        thread_.join();
    {
        // Set before the thread starts: a very short recording could otherwise clear the name
        // before it was set, and it would stay shown.
        const std::lock_guard status(status_mutex_);
        playing_ = name;
        position_.store(0.0);
    }
    thread_ = std::thread(
        [this, name, text = std::move(text)]() mutable { run(std::move(name), std::move(text)); });
    return "";
}

// Returns once the stop is asked, without waiting for the thread to end.
std::string TelemetryPlayer::stop() {
    if (sink_.live->holder() != LiveWriter::Holder::playback)
        return "Nenhuma gravacao tocando";
    sink_.live->ask_playback_to_stop();
    return "";
}

TelemetryPlayer::Status TelemetryPlayer::status() const {
    const std::lock_guard lock(status_mutex_);
    if (!playing_)
        return {};
    return {playing_, position_.load()};
}

void TelemetryPlayer::run(std::string name, std::string text) {
    RecordingReader reader(text);
    PlaybackEnd end = PlaybackEnd::finished;
    {
        // Its start and end are a connection's: the glide in and out, the vehicle's profile,
        // no jolt from the values the record held before.
        TelemetryConnection connection(sink_, "Reproducao iniciada: " + name, clock_.monotonic());
        end = play_reads(
            reader, clock_, [this] { return sink_.live->stop_asked(); },
            [this, &connection](std::string_view bytes) {
                connection.receive(bytes, clock_.monotonic());
            },
            &position_);
        char at[32];
        std::snprintf(at, sizeof at, "%.1f", position_.load());
        switch (end) {
            case PlaybackEnd::finished:
                connection.close("Reproducao terminada: " + name);
                break;
            case PlaybackEnd::stopped:
                connection.close("Reproducao parada: " + name);
                break;
            case PlaybackEnd::broken:
                connection.close("Reproducao parada: registro invalido em " + name + " apos " + at +
                                 " s");
                break;
        }
    }
    {
        const std::lock_guard status(status_mutex_);
        playing_.reset();
    }
    // Let go only after close() has reset the record, so that the reset cannot wipe what the next
    // holder writes.
    sink_.live->release();
}

}  // namespace ffb
