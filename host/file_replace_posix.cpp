#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "host/file_replace.hpp"

namespace ffb {

const std::string_view TEXT_LINE_END = "\n";

namespace {

// Names drawn again when one is taken: by chance, or by a file someone planted.
constexpr int NAME_ATTEMPTS = 8;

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

std::optional<std::uint64_t> unpredictable_number() {
    std::uint64_t number = 0;
    ssize_t got = 0;
    do {
        got = ::getrandom(&number, sizeof number, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof number))
        return std::nullopt;
    return number;
}

bool replace_file(const std::filesystem::path& target, std::string_view bytes,
                  const std::function<std::optional<std::uint64_t>()>& random) {
    // rename() would replace a file the user made read-only; opening it for writing would not,
    // and on Windows neither does the move. Keep the user's choice on every platform.
    struct stat info {};
    const bool existed = ::stat(target.c_str(), &info) == 0;
    if (existed && (info.st_mode & 0222) == 0)
        return false;
    // Created no wider than the old file (the umask may narrow it), then given its exact bits,
    // so no one can open the new text who could not read the old.
    const mode_t mode = existed ? (info.st_mode & 0777) : 0644;

    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < NAME_ATTEMPTS && fd < 0; ++attempt) {
        const std::optional<std::uint64_t> number = random();
        if (!number)
            return false;
        temporary = temporary_path_beside(target, *number);
        // O_EXCL creates the file or fails: never through a link, never into a FIFO or a file
        // someone left at that name.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return false;
    }
    if (fd < 0)
        return false;
    // fsync before the rename: otherwise a power cut can leave the new name on an empty file.
    const bool written =
        (!existed || ::fchmod(fd, mode) == 0) && write_all(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot rename without replacing: a second name made with link, which
    // fails on a name that is taken, then the first removed.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

}  // namespace ffb
