#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

namespace ffb {

// One key of the shared record. Every thread reads and writes keys one at a time with no lock
// across keys, so each single load or store must be indivisible on its own: a lock-free atomic
// where the type allows it, a short lock otherwise (texts, the optional stuck time).
template <class T>
class Shared {
  public:
    Shared(T value = T{}) : value_(std::move(value)) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    T load() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void store(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

  private:
    mutable std::mutex mutex_;
    T value_;
};

template <class T>
requires(std::is_trivially_copyable_v<T>&& std::atomic<T>::is_always_lock_free) class Shared<T> {
  public:
    Shared(T value = T{}) : value_(value) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    T load() const { return value_.load(std::memory_order_relaxed); }
    void store(T value) { value_.store(value, std::memory_order_relaxed); }

  private:
    std::atomic<T> value_;
};

}  // namespace ffb
