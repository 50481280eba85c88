#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/icon_image.hpp"
#include "state/state.hpp"

namespace ffb {

// What the menu's actions need from the rest of the program. The menu knows neither the
// settings file, nor the tray facility, nor the browser: the start sequence wires these in.
struct MenuActions {
    std::function<void()> save_config;
    std::function<void(IconImage)> set_icon_image;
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

// The tray's menu, top to bottom. Building it reads nothing from `state`; the check marks and
// the actions read and change `state` when they run.
TrayMenu build_tray_menu(State& state, MenuActions actions, DashboardLinks links);

// Flips the master switch and recolours the icon to match. Never saves: every start begins on.
void toggle_enabled(State& state, const MenuActions& actions);

// Flips one effect switch and saves the settings; the icon stays as it is.
void toggle_effect(State& state, const SwitchKey& key, const MenuActions& actions);

}  // namespace ffb
