#include <windows.h>

#include <bcrypt.h>

#include <string_view>

#include "host/file_replace.hpp"

namespace ffb {

const std::string_view TEXT_LINE_END = "\r\n";

namespace {

// Names drawn again when one is taken: by chance, or by a file someone planted.
constexpr int NAME_ATTEMPTS = 8;

}  // namespace

std::optional<std::uint64_t> unpredictable_number() {
    std::uint64_t number = 0;
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&number), sizeof number,
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        return std::nullopt;
    }
    return number;
}

bool replace_file(const std::filesystem::path& target, std::string_view bytes,
                  const std::function<std::optional<std::uint64_t>()>& random) {
    // Windows refuses to replace a read-only file, and so do we, before writing anything; Wine
    // would replace it.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;

    std::filesystem::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < NAME_ATTEMPTS && file == INVALID_HANDLE_VALUE; ++attempt) {
        const std::optional<std::uint64_t> number = random();
        if (!number)
            return false;
        temporary = temporary_path_beside(target, *number);
        // CREATE_NEW creates the file or fails: never into anything left at that name.
        file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                return false;
        }
    }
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

bool move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken.
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace ffb
