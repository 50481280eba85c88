#include "host/regular_file.hpp"

#include <algorithm>

namespace ffb {

std::optional<std::string> read_bounded(
    std::size_t expected, std::size_t max_size,
    const std::function<std::ptrdiff_t(char* into, std::size_t capacity)>& read_some) {
    // Sized for what the file held when it was opened; a file that grows meanwhile is read on
    // up to one byte past the bound, which tells it has grown too large.
    std::string bytes(std::min(expected, max_size) + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > max_size)
                return std::nullopt;
            bytes.resize(std::min(size * 2, max_size + 1));
        }
        const std::ptrdiff_t count = read_some(bytes.data() + size, bytes.size() - size);
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        size += static_cast<std::size_t>(count);
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace ffb
