#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/folder_files.hpp"

namespace ffb {

bool make_own_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::vector<FolderFile>> list_folder_files(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::optional<std::vector<FolderFile>>(std::in_place)
                               : std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<FolderFile> files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        bool ascii = true;
        for (const char c : name)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        struct stat info {};
        if (!ascii || ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        files.push_back({name, static_cast<std::uintmax_t>(info.st_size)});
    }
    ::closedir(dir);
    return files;
}

bool create_new_file(const std::filesystem::path& path) {
    // O_EXCL with O_CREAT never follows a link, dangling or not: the name must be free.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
}

bool delete_own_file(const std::filesystem::path& path) {
    // unlink never follows a link; the check keeps it from deleting one (or anything else that
    // is not a regular file) in the file's place.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::unlink(path.c_str()) == 0;
}

}  // namespace ffb
