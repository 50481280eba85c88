#include <windows.h>

#include <string>

#include "host/folders.hpp"

namespace ffb {

std::filesystem::path executable_path() {
    // Wide all the way: the program may live in a folder such as C:\Users\João\Jogos\ffb.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        // Truncated: the longest path Windows allows is 32767 characters.
        if (name.size() > 32768)
            return {};
        name.resize(name.size() * 2);
    }
}

std::filesystem::path executable_dir() {
    const std::filesystem::path exe = executable_path();
    return exe.empty() ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path resource_dir() {
    return executable_dir();
}

std::filesystem::path runtime_dir() {
    // The pipe and the mutex live in the system's own namespaces; there is no such folder.
    return {};
}

}  // namespace ffb
