#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/regular_file.hpp"

namespace ffb {

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t bound,
                                     Links links) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. What was opened
    // is then judged by its descriptor, so a name swapped after a check cannot slip through.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                            (links == Links::refuse ? O_NOFOLLOW : 0));
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) <= bound) {
        bytes = read_bounded(static_cast<std::size_t>(info.st_size), bound,
                             [fd](char* into, std::size_t capacity) -> std::ptrdiff_t {
                                 ssize_t count = 0;
                                 do {
                                     count = ::read(fd, into, capacity);
                                 } while (count < 0 && errno == EINTR);
                                 return count;
                             });
    }
    ::close(fd);
    return bytes;
}

std::optional<std::uintmax_t> own_regular_file_size(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::optional<std::uintmax_t>(0) : std::nullopt;
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uintmax_t>(info.st_size);
}

bool append_to_regular_file(const std::filesystem::path& path, std::string_view bytes) {
    // As a save opens its files: O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO without a
    // reader from holding the call, and the descriptor tells what was really opened.
    const int fd = ::open(
        path.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct stat info {};
    bool written = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    while (written && !bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return ::close(fd) == 0 && written;
}

}  // namespace ffb
