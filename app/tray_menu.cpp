#include "app/tray_menu.hpp"

#include <memory>

#include "dashboard/payloads.hpp"

namespace ffb {
namespace {

MenuItem separator() {
    return {MenuItemKind::separator, "", {}, {}};
}

std::string dashboard_url() {
    return "http://127.0.0.1:" + std::to_string(DASHBOARD_PORT) + "/";
}

std::string dashboard_config_url() {
    return dashboard_url() + "?config=1";
}

}  // namespace

void toggle_enabled(State& state, const MenuActions& actions) {
    const bool now_enabled = !state.enabled.load();
    state.enabled.store(now_enabled);
    actions.set_icon_image(icon_image_for(now_enabled));
}

void toggle_effect(State& state, const SwitchKey& key, const MenuActions& actions) {
    (state.*key.cell).flip();
    actions.save_config();
}

TrayMenu build_tray_menu(State& state, MenuActions actions) {
    // Shared by every item's closure; the menu lives as long as the tray that shows it.
    auto shared = std::make_shared<const MenuActions>(std::move(actions));
    TrayMenu menu;
    menu.push_back({MenuItemKind::check, std::string(MASTER_SWITCH_MENU_LABEL),
                    [&state] { return state.enabled.load(); },
                    [&state, shared] { toggle_enabled(state, *shared); }});
    menu.push_back(separator());
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS) {
        menu.push_back({MenuItemKind::check, std::string(key.menu_label),
                        [&state, key] { return (state.*key.cell).on(); },
                        [&state, key, shared] { toggle_effect(state, key, *shared); }});
    }
    menu.push_back(separator());
    menu.push_back(
        {MenuItemKind::plain, "Abrir Painel", {}, [shared] { shared->open_url(dashboard_url()); }});
    menu.push_back({MenuItemKind::plain, "Abrir Configuracoes (tela)", {}, [shared] {
                        shared->open_url(dashboard_config_url());
                    }});
    menu.push_back(separator());
    menu.push_back({MenuItemKind::plain, "Sair", {}, [shared] { shared->quit_app(); }});
    return menu;
}

}  // namespace ffb
