/*
 * Hands requests from the page to the force-feedback worker, and its answers back, through flags
 * under one mutex. Each take call reads and clears its request in one step, so a request is acted
 * on once.
 */
#include "state/wheel_tasks.hpp"

#include <utility>

namespace ffb {

void WheelTasks::ask_listen() {
    std::lock_guard lock(mutex_);
    listen_asked_ = listening_ = true;
}

bool WheelTasks::ask_measure() {
    std::lock_guard lock(mutex_);
    if (measure_.stage == MeasureStage::running)
        return false;
    measure_asked_ = true;
    // Set to running before the worker takes the request, so a second ask is refused at once. The
    // earlier result and message are cleared with it.
    measure_ = {MeasureStage::running};
    return true;
}

bool WheelTasks::listening() const {
    std::lock_guard lock(mutex_);
    return listening_;
}

MeasureReport WheelTasks::measure() const {
    std::lock_guard lock(mutex_);
    return measure_;
}

bool WheelTasks::take_listen() {
    std::lock_guard lock(mutex_);
    return std::exchange(listen_asked_, false);
}

bool WheelTasks::take_measure() {
    std::lock_guard lock(mutex_);
    return std::exchange(measure_asked_, false);
}

void WheelTasks::end_listen() {
    std::lock_guard lock(mutex_);
    // A listen asked meanwhile is still to be taken, and shows.
    listening_ = listen_asked_;
}

void WheelTasks::report_measure(MeasureReport report) {
    std::lock_guard lock(mutex_);
    measure_ = std::move(report);
}

}  // namespace ffb
