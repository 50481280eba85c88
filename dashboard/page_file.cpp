#include "dashboard/page_file.hpp"

#include <optional>
#include <string>
#include <utility>

#include "host/regular_file.hpp"

namespace ffb {

Page read_page_file(const std::filesystem::path& path) {
    // A folder, a pipe or a device in the page's place is no page: reading one once ended the
    // whole program or held a server thread for good.
    std::optional<std::string> bytes =
        read_file(path, DashboardHandler::MAX_PAGE_SIZE, Links::follow);
    if (!bytes)
        return {Page::Found::missing, {}};
    return {Page::Found::yes, *std::move(bytes)};
}

}  // namespace ffb
