#pragma once

#include <filesystem>

#include "dashboard/dashboard_handler.hpp"

namespace ffb {

// Reads the page file whole, as the dashboard serves it on each request: missing unless it is a
// readable regular file of at most DashboardHandler::MAX_PAGE_SIZE bytes.
Page read_page_file(const std::filesystem::path& path);

}  // namespace ffb
