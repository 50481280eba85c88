#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/single_instance.hpp"
#include "host/folders.hpp"

namespace ffb {

bool acquire_instance_mutex() {
    const auto dir = runtime_dir();
    if (dir.empty())
        return true;
    const auto path = dir / (std::string(APP_MUTEX_NAME) + ".lock");
    // Never closed: the lock lives as long as the process and goes with it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    return errno != EWOULDBLOCK;
}

}  // namespace ffb
