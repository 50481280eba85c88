#include <pthread.h>
#include <signal.h>

#include "app/headless.hpp"
#include "app/tray.hpp"

namespace ffb {

bool run_headless_if_no_tray(const std::function<void()>& on_start) {
    if (tray_available())
        return false;
    // Blocked before any worker exists, so every thread inherits the mask and the signal is
    // taken here, on the main thread, whatever the workers are doing.
    sigset_t quit_signals;
    sigemptyset(&quit_signals);
    sigaddset(&quit_signals, SIGINT);
    sigaddset(&quit_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &quit_signals, nullptr);
    on_start();
    int signal_number = 0;
    sigwait(&quit_signals, &signal_number);
    return true;
}

}  // namespace ffb
