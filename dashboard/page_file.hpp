#pragma once

#include <filesystem>

#include "dashboard/dashboard_handler.hpp"

namespace ffb {

// Reads the page file whole, as the dashboard serves it on each request: missing when there is
// no file, unreadable when there is one that cannot be read as a regular file.
Page read_page_file(const std::filesystem::path& path);

}  // namespace ffb
