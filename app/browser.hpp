#pragma once

#include <string>

namespace ffb {

// Opens `url` in the user's default browser and returns at once; if no browser can be opened
// nothing happens and nothing is reported.
void open_in_browser(const std::string& url);

}  // namespace ffb
