#include "dashboard/page_file.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>

namespace ffb {

Page read_page_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return {Page::Found::missing, {}};
    std::ifstream file(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file.is_open() || file.bad() || !std::filesystem::is_regular_file(path, error))
        return {Page::Found::unreadable, {}};
    return {Page::Found::yes, std::move(bytes)};
}

}  // namespace ffb
