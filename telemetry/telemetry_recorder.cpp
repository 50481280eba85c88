/*
 * Records the game's reads into a file of timed records, going from idle to asked to recording and
 * back to idle. start() only asks; the file is created when a connection opens or, if one is
 * already open, at its next read. Records gather in `waiting_` and go to disk in groups, until the
 * player, the end of the connection, a limit or a failed write ends the recording. The calls from
 * the player and the telemetry worker take `mutex_`; begin(), append(), finish() and flush() run
 * with it already held and do not lock it.
 */
#include "telemetry/telemetry_recorder.hpp"

#include <cmath>
#include <cstdio>

#include "telemetry/recording_format.hpp"

namespace ffb {

namespace {

std::string limit_text() {
    char text[96];
    // The fixed text takes 68 characters, so 96 bytes hold it with any 64-bit count.
    std::snprintf(text, sizeof text,
                  "Limite de %zu gravacoes atingido: apague uma gravacao para gravar outra",
                  MAX_RECORDINGS);
    return text;
}

}  // namespace

std::string TelemetryRecorder::start() {
    const std::lock_guard lock(mutex_);
    if (phase_ != Phase::idle)
        return "A gravacao ja esta em andamento";
    const std::optional<std::vector<FolderFile>> files = folder_.list();
    if (!files)
        return "A pasta de gravacoes nao pode ser lida";
    // Checked here to answer the player at once, and again in begin(), since the folder may fill
    // while the request waits.
    if (files->size() >= MAX_RECORDINGS)
        return limit_text();
    phase_ = Phase::asked;
    monitor_.note(connected_ ? "Gravacao pedida: comeca com a proxima leitura"
                             : "Gravacao pedida: comeca quando o jogo conectar");
    return "";
}

std::string TelemetryRecorder::stop() {
    const std::lock_guard lock(mutex_);
    if (phase_ == Phase::idle)
        return "Nenhuma gravacao em andamento";
    if (phase_ == Phase::asked) {
        phase_ = Phase::idle;
        monitor_.note("Gravacao cancelada");
    } else {
        // A last write that fails is told only in the journal; the answer is still empty.
        finish("parada pelo jogador");
    }
    return "";
}

bool TelemetryRecorder::active() const {
    const std::lock_guard lock(mutex_);
    return phase_ != Phase::idle;
}

bool TelemetryRecorder::waiting() const {
    const std::lock_guard lock(mutex_);
    return phase_ == Phase::asked && !connected_;
}

std::optional<std::string> TelemetryRecorder::writing() const {
    const std::lock_guard lock(mutex_);
    // `name_` keeps the last file's name after a recording ends, so the phase decides.
    return phase_ == Phase::recording ? std::optional(name_) : std::nullopt;
}

std::optional<TelemetryRecorder::Progress> TelemetryRecorder::progress() const {
    const std::lock_guard lock(mutex_);
    if (phase_ != Phase::recording)
        return std::nullopt;
    // The size includes records still waiting in memory, so it can be ahead of the file on disk.
    return Progress{name_, static_cast<double>(last_micros_) / 1e6, size_};
}

void TelemetryRecorder::connection_opened(double now) {
    const std::lock_guard lock(mutex_);
    connected_ = true;
    // Starting with the connection, the recording needs no resume text: nothing was received
    // before it.
    if (phase_ == Phase::asked)
        begin(now);
}

void TelemetryRecorder::read(double now, std::string_view bytes,
                             const std::function<std::string()>& resume) {
    const std::lock_guard lock(mutex_);
    if (phase_ == Phase::asked) {
        // Asked for in the middle of the connection: what the reads before this one left in
        // force comes first, so the recording does not begin blind.
        begin(now);
        if (phase_ == Phase::recording) {
            // The worker calls this before it applies the same bytes, so resume() stops just short
            // of them and nothing is recorded twice.
            append(now, resume() + std::string(bytes));
            return;
        }
    }
    if (phase_ == Phase::recording)
        append(now, bytes);
}

void TelemetryRecorder::connection_closed() {
    const std::lock_guard lock(mutex_);
    connected_ = false;
    // A request not yet begun survives the disconnection and starts with the next connection.
    if (phase_ == Phase::recording)
        finish("fim da conexao");
}

void TelemetryRecorder::begin(double now) {
    // Idle first, so each early return below drops the request and the player must ask again; only
    // the full path sets recording.
    phase_ = Phase::idle;
    const std::optional<std::vector<FolderFile>> files = folder_.list();
    if (files && files->size() >= MAX_RECORDINGS) {
        std::string text = "Gravacao nao iniciada: ";
        text += limit_text();
        monitor_.note(text);
        return;
    }
    // Named for the time of day it begins, which only the wall clock knows.
    const std::optional<std::string> name =
        files ? folder_.create(monitor_.clock().now()) : std::nullopt;
    if (!name) {
        monitor_.note("Gravacao nao iniciada: a pasta de gravacoes nao aceita o arquivo");
        return;
    }
    // The first line goes out at once: without it the file is no recording, and one that a
    // full disk refuses would stay listed, unplayable, counting toward the limit.
    const std::string header = recording_header();
    if (!folder_.append(*name, header)) {
        folder_.remove(*name);
        monitor_.note("Gravacao nao iniciada: o disco nao aceitou o inicio de " + *name +
                      ", que foi apagado");
        return;
    }
    phase_ = Phase::recording;
    name_ = *name;
    // Record times count from this monotonic reading, not from the wall clock that named the file.
    start_ = now;
    last_flush_ = now;
    last_micros_ = 0;
    waiting_.clear();
    size_ = header.size();
    monitor_.note("Gravacao iniciada: " + name_);
}

void TelemetryRecorder::append(double now, std::string_view bytes) {
    if (now - start_ > RECORDING_MAX_SECONDS) {
        finish("limite de 30 minutos");
        return;
    }
    // Started at 100.0, a read at 102.5 gets 2500000.
    const auto micros = static_cast<std::uint64_t>(std::llround((now - start_) * 1e6));
    const std::string record = recording_record(micros, bytes);
    // Measured with the new record included and before it is added, so a read that would pass the
    // limit is left out and ends the recording.
    if (size_ + record.size() > RECORDING_MAX_BYTES) {
        finish("limite de 64 MiB");
        return;
    }
    last_micros_ = micros;
    waiting_ += record;
    size_ += record.size();
    // flush() runs only when enough bytes or time have gathered. The time is looked at only when a
    // read arrives, so in a quiet stream records wait for the next read or for finish().
    if ((waiting_.size() >= FLUSH_BYTES || now - last_flush_ >= FLUSH_SECONDS) && !flush()) {
        phase_ = Phase::idle;
        waiting_.clear();
        monitor_.note("Gravacao interrompida: nao foi possivel escrever " + name_);
        return;
    }
    if (waiting_.empty())
        last_flush_ = now;
}

void TelemetryRecorder::finish(std::string_view why) {
    phase_ = Phase::idle;
    if (!flush()) {
        waiting_.clear();
        monitor_.note("Gravacao interrompida: nao foi possivel escrever " + name_);
        return;
    }
    std::string text = "Gravacao terminada (";
    text += why;
    text += "): ";
    text += name_;
    monitor_.note(text);
}

bool TelemetryRecorder::flush() {
    if (waiting_.empty())
        return true;
    // The buffer is emptied even when the write fails: the records are not tried again, and both
    // callers end the recording on false.
    const bool written = folder_.append(name_, waiting_);
    waiting_.clear();
    return written;
}

}  // namespace ffb
