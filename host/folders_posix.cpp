#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include "host/folders.hpp"
#include "host/runtime_dir_posix.hpp"

namespace ffb {

std::filesystem::path executable_path() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe;
}

std::filesystem::path executable_dir() {
    const std::filesystem::path exe = executable_path();
    return exe.empty() ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path resource_dir() {
    return executable_dir();
}

RuntimeDirChoice choose_runtime_dir(const std::filesystem::path& run_user,
                                    const std::filesystem::path& tmp, unsigned uid) {
    const auto owned_by_user = [uid](const std::filesystem::path& dir, mode_t forbidden) {
        struct stat info {};
        return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
               (info.st_mode & forbidden) == 0;
    };
    // The session's own folder, which systemd-logind makes even where the variable is lost.
    const std::filesystem::path session = run_user / std::to_string(uid);
    if (owned_by_user(session, 022))
        return {session, {}};

    const std::filesystem::path dir = tmp / ("ffb_tray-" + std::to_string(uid));
    const std::string off =
        ": a telemetria e a protecao contra uma segunda instancia ficam desligadas.";
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {{},
                "ffb_tray: nao foi possivel criar a pasta " + dir.string() + " (" +
                    std::strerror(errno) + ")" + off};
    // Anyone can make a folder in /tmp under our name first: one we do not own alone could
    // let another user take the socket or the lock.
    if (!owned_by_user(dir, 077))
        return {{},
                "ffb_tray: a pasta " + dir.string() +
                    " nao e so deste usuario (outro a criou ou pode escrever nela)" + off +
                    " Apague a pasta ou defina XDG_RUNTIME_DIR."};
    return {dir, {}};
}

std::filesystem::path runtime_dir() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') {
        return xdg;
    }
    const RuntimeDirChoice choice = choose_runtime_dir("/run/user", "/tmp", ::getuid());
    // Asked once by the single-instance guard and again at every telemetry attempt: told once.
    if (!choice.refusal.empty()) {
        static std::once_flag told;
        std::call_once(told, [&choice] { std::fprintf(stderr, "%s\n", choice.refusal.c_str()); });
    }
    return choice.dir;
}

}  // namespace ffb
