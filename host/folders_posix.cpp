#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "host/folders.hpp"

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

std::filesystem::path runtime_dir() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') {
        return xdg;
    }
    const std::filesystem::path dir = "/tmp/ffb_tray-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // A folder someone else made in /tmp under our name must not be trusted.
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0) {
        return {};
    }
    return dir;
}

}  // namespace ffb
