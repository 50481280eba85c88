/*
 * Builds the tray menu as plain data: labels paired with closures that the tray calls later, when
 * the menu opens or an item is chosen. The closures hold `actions` by reference, so it must
 * outlive the menu.
 */
#include "app/tray_menu.hpp"

#include <memory>
#include <utility>

namespace ffb {
namespace {

MenuItem separator() {
    return {MenuItemKind::separator, "", {}, {}};
}

}  // namespace

TrayMenu build_tray_menu(PlayerActions& actions, MenuCommands commands, DashboardLinks links) {
    // Shared by every item's closure; the menu lives as long as the tray that shows it.
    auto shared = std::make_shared<const MenuCommands>(std::move(commands));
    TrayMenu menu;
    menu.push_back({MenuItemKind::check, std::string(MASTER_SWITCH_MENU_LABEL),
                    [&actions] { return actions.state().enabled.load(); },
                    [&actions] { actions.toggle_enabled(); }});
    menu.push_back(separator());
    // Each closure keeps its own copy of `key`. The items follow the order of EFFECT_SWITCH_KEYS,
    // so a key added there appears here too.
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS) {
        menu.push_back(
            {MenuItemKind::check, std::string(key.menu_label),
             [&actions, key] { return (*actions.settings().in_force().*key.member).on(); },
             [&actions, key] { actions.toggle_effect(key); }});
    }
    menu.push_back(separator());
    // The empty `checked` keeps this item out of the marks that the Qt tray refreshes.
    menu.push_back(
        {MenuItemKind::plain, "Abrir Painel", {}, [shared, url = std::move(links.dashboard)] {
             shared->open_url(url);
         }});
    menu.push_back({MenuItemKind::plain,
                    "Abrir Configuracoes (tela)",
                    {},
                    [shared, url = std::move(links.dashboard_config)] { shared->open_url(url); }});
    menu.push_back(separator());
    menu.push_back({MenuItemKind::plain, "Sair", {}, [shared] { shared->quit_app(); }});
    return menu;
}

}  // namespace ffb
