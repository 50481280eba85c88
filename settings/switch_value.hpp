#pragma once

#include <atomic>
#include <mutex>

#include "text/json.hpp"

namespace ffb {

// Truth value of a switch that a hand-edited settings file may have given any JSON type:
// false, null, zero and empty texts, lists and objects are off; everything else is on.
bool switch_truth(const Json& value);

// An effect switch. It normally holds a boolean, but keeps whatever JSON value the settings
// file brought so that it is reported and written back unchanged until its first flip.
class Switch {
  public:
    explicit Switch(bool on = true) : on_(on), value_(on) {}
    Switch(const Switch&) = delete;
    Switch& operator=(const Switch&) = delete;

    // Read on every force tick, so it never takes the lock.
    bool on() const { return on_.load(std::memory_order_relaxed); }

    Json value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void store(Json value) {
        std::lock_guard lock(mutex_);
        on_.store(switch_truth(value), std::memory_order_relaxed);
        value_ = std::move(value);
    }
    // Stores the boolean opposite of the current truth value, as one step.
    void flip() {
        std::lock_guard lock(mutex_);
        const bool next = !switch_truth(value_);
        value_ = next;
        on_.store(next, std::memory_order_relaxed);
    }

  private:
    std::atomic<bool> on_;
    mutable std::mutex mutex_;
    Json value_;
};

}  // namespace ffb
