#pragma once

#include <condition_variable>
#include <mutex>

namespace ffb {

// Who writes the telemetry keys of the live record: the game's connection or the playback of a
// recording, never both. The game always wins: its connection asks a playback to stop and waits
// until it has let go.
class LiveWriter {
  public:
    enum class Holder { none, game, playback };

    // For the game's connection: stops a playback and waits for it to let go, then holds.
    void hold_for_game() {
        std::unique_lock lock(mutex_);
        stop_asked_ = holder_ == Holder::playback;
        released_.wait(lock, [this] { return holder_ == Holder::none; });
        holder_ = Holder::game;
        stop_asked_ = false;
    }
    // Holds for `who` when no one does; false otherwise.
    bool try_hold(Holder who) {
        const std::lock_guard lock(mutex_);
        if (holder_ != Holder::none)
            return false;
        holder_ = who;
        stop_asked_ = false;
        return true;
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            holder_ = Holder::none;
            stop_asked_ = false;
        }
        released_.notify_all();
    }
    // A playback that holds it checks this between its reads.
    void ask_playback_to_stop() {
        const std::lock_guard lock(mutex_);
        stop_asked_ = holder_ == Holder::playback;
    }
    bool stop_asked() const {
        const std::lock_guard lock(mutex_);
        return stop_asked_;
    }
    Holder holder() const {
        const std::lock_guard lock(mutex_);
        return holder_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    Holder holder_ = Holder::none;
    bool stop_asked_ = false;
};

}  // namespace ffb
