/*
 * Judges what stands at a path by its attribute bits, which describe a link itself and not its
 * target. Making or listing a folder demands the directory bit without the reparse bit, while
 * listing and deleting files pass over whatever has a bit of NOT_A_PLAIN_FILE. No state is kept
 * between calls.
 */
#include <windows.h>

#include "host/folder_files.hpp"

namespace ffb {

namespace {

// Symbolic links and junctions both carry the reparse bit, as does any other kind of reparse
// point, so all of those are left out.
constexpr DWORD NOT_A_PLAIN_FILE =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

bool is_plain_file(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & NOT_A_PLAIN_FILE) == 0;
}

}  // namespace

bool make_own_folder(const std::filesystem::path& folder) {
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    // A file or link at the name also gives ERROR_ALREADY_EXISTS, so only the attributes tell
    // whether a real folder stands there.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::optional<std::vector<FolderFile>> list_folder_files(const std::filesystem::path& folder) {
    const DWORD folder_attributes = ::GetFileAttributesW(folder.c_str());
    if (folder_attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::vector<FolderFile>();
        return std::nullopt;
    }
    if ((folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (folder_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::nullopt;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND
                   ? std::optional<std::vector<FolderFile>>(std::in_place)
                   : std::nullopt;
    std::vector<FolderFile> files;
    do {
        // This also drops the "." and ".." entries, which are directories.
        if ((found.dwFileAttributes & NOT_A_PLAIN_FILE) != 0)
            continue;
        std::string name;
        bool ascii = true;
        // The loop ends at the first non-ASCII character; the narrowed copy of it does no harm,
        // because the whole name is then dropped.
        for (const wchar_t* c = found.cFileName; *c != L'\0' && ascii; ++c) {
            ascii = *c < 0x80;
            name += static_cast<char>(*c);
        }
        if (ascii) {
            // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
            files.push_back(
                {name, (std::uintmax_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow});
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return files;
}

bool create_new_file(const std::filesystem::path& path) {
    // CREATE_NEW fails whatever stands at the name; FILE_FLAG_OPEN_REPARSE_POINT keeps a link
    // there from being resolved.
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    return ::CloseHandle(file) != 0;
}

bool delete_own_file(const std::filesystem::path& path) {
    // DeleteFileW removes a link itself, never its target; the check keeps links in place too.
    return is_plain_file(path) && ::DeleteFileW(path.c_str()) != 0;
}

}  // namespace ffb
