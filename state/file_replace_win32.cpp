#include <windows.h>

#include <string_view>

#include "state/file_replace.hpp"

namespace ffb {

const std::string_view TEXT_LINE_END = "\r\n";

bool replace_file(const std::filesystem::path& target, std::string_view bytes) {
    // Windows refuses to replace a read-only file, and so do we, before writing anything; Wine
    // would replace it.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    std::filesystem::path temporary = target;
    temporary += L".tmp";
    const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = true;
    while (written && !bytes.empty()) {
        DWORD chunk = 0;
        const auto size = static_cast<DWORD>(bytes.size() > 0x40000000 ? 0x40000000 : bytes.size());
        written = ::WriteFile(file, bytes.data(), size, &chunk, nullptr) != 0;
        bytes.remove_prefix(chunk);
    }
    written = written && ::FlushFileBuffers(file) != 0;
    const bool closed = ::CloseHandle(file) != 0;
    // A failed move leaves the user's file as it was.
    if (!written || !closed ||
        ::MoveFileExW(temporary.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        ::DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace ffb
