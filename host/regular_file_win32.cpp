#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "host/regular_file.hpp"

namespace ffb {

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t bound,
                                     Links links) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all; the type check catches
    // pipes and devices. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it
    // names, and its attribute then refuses it. Followed, the target's own reparse attribute
    // says nothing against it (a file that a cloud folder keeps carries one).
    const bool refuse = links == Links::refuse;
    const HANDLE file = ::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | (refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
        nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const DWORD not_read = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                           (refuse ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
    std::optional<std::string> bytes;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & not_read) == 0) {
        const std::uint64_t length =
            (std::uint64_t{info.nFileSizeHigh} << 32) | std::uint64_t{info.nFileSizeLow};
        if (length <= bound) {
            bytes = read_bounded(static_cast<std::size_t>(length), bound,
                                 [file](char* into, std::size_t capacity) -> std::ptrdiff_t {
                                     DWORD count = 0;
                                     const auto wanted = static_cast<DWORD>(
                                         std::min<std::size_t>(capacity, 0x40000000));
                                     if (!::ReadFile(file, into, wanted, &count, nullptr))
                                         return -1;
                                     return static_cast<std::ptrdiff_t>(count);
                                 });
        }
    }
    ::CloseHandle(file);
    return bytes;
}

std::optional<std::uintmax_t> own_regular_file_size(const std::filesystem::path& path) {
    // The attributes of the name itself: a link (a reparse point) is not followed.
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? std::optional<std::uintmax_t>(0) : std::nullopt;
    }
    if ((info.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return std::nullopt;
    }
    return (std::uintmax_t{info.nFileSizeHigh} << 32) | std::uintmax_t{info.nFileSizeLow};
}

bool append_to_regular_file(const std::filesystem::path& path, std::string_view bytes) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it names, and the checks
    // below refuse it; a folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE file = ::CreateFileW(
        path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    bool written =
        ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    while (written && !bytes.empty()) {
        DWORD count = 0;
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 0x40000000));
        written = ::WriteFile(file, bytes.data(), wanted, &count, nullptr) && count > 0;
        bytes.remove_prefix(count);
    }
    return ::CloseHandle(file) && written;
}

}  // namespace ffb
