#pragma once

#include <atomic>
#include <cstdint>

namespace ffb {

// Marks the writes that are a new start rather than a change of the vehicle: the reset when the
// game goes away and the first body of a connection. The count is odd while such a group is
// being written and moves on to the next even number when it is done. Only the telemetry worker
// writes it. Readers hold no lock across keys: a reader brackets its reads of the keys with
// `open_read` and `close_read` and takes the values as one picture only when both gave the same
// even count (a seqlock's reader side).
class ConnectionEpoch {
  public:
    // Before reading the keys.
    std::uint64_t open_read() const { return count_.load(std::memory_order_acquire); }
    // After reading the keys: the count now. Any value of a group that the reads saw makes
    // this at least that group's odd count.
    std::uint64_t close_read() const {
        std::atomic_thread_fence(std::memory_order_acquire);
        return count_.load(std::memory_order_relaxed);
    }

    void begin_write() {
        count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    void end_write() {
        count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    static bool is_writing(std::uint64_t count) { return count % 2 == 1; }

  private:
    std::atomic<std::uint64_t> count_{0};
};

// Brackets one group write; groups never nest.
class NewConnectionValues {
  public:
    explicit NewConnectionValues(ConnectionEpoch& epoch) : epoch_(epoch) { epoch_.begin_write(); }
    ~NewConnectionValues() { epoch_.end_write(); }
    NewConnectionValues(const NewConnectionValues&) = delete;
    NewConnectionValues& operator=(const NewConnectionValues&) = delete;

  private:
    ConnectionEpoch& epoch_;
};

}  // namespace ffb
