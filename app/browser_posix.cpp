#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "app/browser.hpp"

extern char** environ;

namespace ffb {

void open_in_browser(const std::string& url) {
    // An argument vector, never a shell, so the address is only ever an argument.
    char program[] = "xdg-open";
    std::string address = url;
    char* argv[] = {program, address.data(), nullptr};

    // The headless start blocks SIGINT and SIGTERM in every thread; the browser must not
    // inherit that.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (failed)
        return;
    // Reaped off the caller's thread so that the menu returns at once and no zombie is left.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace ffb
