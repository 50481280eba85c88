#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace ffb {

// Seconds the program waits for the press of a button to bind; the page counts them down.
inline constexpr double BUTTON_LISTEN_TIME = 10.0;

// Where a measurement of the wheel's minimum force stands.
enum class MeasureStage { idle, running, done, failed };

struct MeasureReport {
    MeasureStage stage = MeasureStage::idle;
    std::optional<int> min_force{};  // the whole percent found, once done
    std::string message{};           // for the player; empty for none
    bool operator==(const MeasureReport&) const = default;
};

// What the page asks of the wheel in use, and what the force-feedback worker answers. The wheel
// belongs to that worker alone, so a request waits here until its next tick takes it. Safe from
// any thread.
class WheelTasks {
  public:
    // Wait for a press of any of the wheel's buttons, to bind it. Shown as listening at once.
    void ask_listen();
    // Measure the minimum force. Refused (false) while one is asked or running.
    bool ask_measure();

    bool listening() const;
    MeasureReport measure() const;

    // The force-feedback worker's side: each request is taken once...
    bool take_listen();
    bool take_measure();
    // ...and answered.
    void end_listen();
    void report_measure(MeasureReport report);

  private:
    mutable std::mutex mutex_;
    bool listen_asked_ = false;
    bool listening_ = false;
    bool measure_asked_ = false;
    MeasureReport measure_;
};

}  // namespace ffb
