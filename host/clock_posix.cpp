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
    void sleep(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
};

}  // namespace

Clock& system_clock() {
    static PosixClock clock;
    return clock;
}

}  // namespace ffb
