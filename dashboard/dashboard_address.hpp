#pragma once

#include <string>

namespace ffb {

// The dashboard listens on 127.0.0.1 only, on this port.
inline constexpr unsigned short DASHBOARD_PORT = 8787;

// The page's live panel, and the same page opening on its settings view.
inline std::string dashboard_url() {
    return "http://127.0.0.1:" + std::to_string(DASHBOARD_PORT) + "/";
}
inline std::string dashboard_config_url() {
    return dashboard_url() + "?config=1";
}

}  // namespace ffb
