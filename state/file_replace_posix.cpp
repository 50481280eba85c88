#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "state/file_replace.hpp"

namespace ffb {

const std::string_view TEXT_LINE_END = "\n";

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool replace_file(const std::filesystem::path& target, std::string_view bytes) {
    // rename() would replace a file the user made read-only; opening it for writing would not,
    // and on Windows neither does the move. Keep the user's choice on every platform.
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && (info.st_mode & 0222) == 0)
        return false;

    std::filesystem::path temporary = target;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // fsync before the rename: otherwise a power cut can leave the new name on an empty file.
    const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace ffb
