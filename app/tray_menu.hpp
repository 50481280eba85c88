#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/player_actions.hpp"

namespace ffb {

// What the menu does beyond a player's actions on the force: the browser and the end of the
// program. The start sequence wires these in.
struct MenuCommands {
    std::function<void(const std::string& url)> open_url;
    std::function<void()> quit_app;
};

// The dashboard's two addresses that the menu opens: the live panel and the settings view.
struct DashboardLinks {
    std::string dashboard;
    std::string dashboard_config;
};

enum class MenuItemKind { check, plain, separator };

struct MenuItem {
    MenuItemKind kind;
    std::string label;
    // Check items only: the current state of the check mark, asked each time the menu shows.
    std::function<bool()> checked;
    // Empty for separators.
    std::function<void()> action;
};

using TrayMenu = std::vector<MenuItem>;

// The tray's menu, top to bottom. Building it reads and changes nothing; the check marks read
// the record and the settings in force when the menu shows, and the switches are the player's
// actions.
TrayMenu build_tray_menu(PlayerActions& actions, MenuCommands commands, DashboardLinks links);

}  // namespace ffb
