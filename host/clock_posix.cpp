#include <sys/prctl.h>

#include <chrono>
#include <thread>

#include "host/clock.hpp"

namespace ffb {

namespace {

class PosixClock final : public Clock {
  public:
    double now() override {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    double monotonic() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleep(double seconds) override {
        // Linux lets an ordinary thread's sleep end up to 50 us late, to batch wake-ups; the
        // force loop's 8 ms pause would then add that to every tick. Each sleeping thread asks
        // once for its pauses to end on time.
        static thread_local const bool on_time = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
        static_cast<void>(on_time);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
};

}  // namespace

Clock& system_clock() {
    static PosixClock clock;
    return clock;
}

}  // namespace ffb
