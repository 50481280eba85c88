#include "actions/player_actions.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace ffb {

PlayerActions::PlayerActions(State& state, SettingsStore& settings, Monitor& monitor,
                             ActionOutlets outlets)
    : state_(state), settings_(settings), monitor_(monitor), outlets_(std::move(outlets)) {}

void PlayerActions::save() {
    const bool saved = outlets_.save_settings && outlets_.save_settings(settings_);
    monitor_.note(saved ? "Configuracoes salvas" : "Falha ao salvar as configuracoes");
}

bool PlayerActions::toggle_enabled() {
    const bool enabled = !state_.enabled.load();
    state_.enabled.store(enabled);
    if (outlets_.show_enabled)
        outlets_.show_enabled(enabled);
    monitor_.note(enabled ? "Force feedback ligado" : "Force feedback desligado");
    return enabled;
}

void PlayerActions::toggle_effect(const SwitchKey& key) {
    settings_.change(
        [&key](SettingValues& values) { values.*key.member = (values.*key.member).flipped(); });
    save();
}

void PlayerActions::set_slider(const SliderKey& key, int value) {
    settings_.change([&key, value](SettingValues& values) { values.*key.member = value; });
    save();
}

bool PlayerActions::choose_wheel(const std::optional<WheelIdentity>& wheel) {
    if (wheel) {
        const WheelReport report = state_.wheel_state.load();
        if (std::find(report.wheels.begin(), report.wheels.end(), *wheel) == report.wheels.end())
            return false;
    }
    settings_.choose_wheel(wheel);
    save();
    return true;
}

std::optional<WheelIdentity> PlayerActions::wheel_in_use() const {
    WheelReport report = state_.wheel_state.load();
    if (report.status != WheelStatus::in_use)
        return std::nullopt;
    return std::move(report.current);
}

std::optional<WheelSettings> PlayerActions::change_wheel_settings(
    const std::function<void(WheelSettings&)>& edit) {
    const std::optional<WheelIdentity> wheel = wheel_in_use();
    if (!wheel)
        return std::nullopt;
    WheelSettings settings = settings_.change_wheel(*wheel, edit);
    const WheelResponse& r = settings.response;
    monitor_.note("Volante " + wheel->name + ": forca minima " + std::to_string(r.min_force) +
                  " %, forca maxima " + std::to_string(r.max_force) + " %, curva " +
                  std::to_string(r.curve) + ", botao " +
                  (settings.ffb_button ? std::to_string(*settings.ffb_button) : "nenhum"));
    save();
    return settings;
}

ProfileRefusal PlayerActions::save_profile(std::optional<std::string_view> expected) {
    const ProfileRefusal refusal = settings_.save_profile(expected);
    if (refusal == ProfileRefusal::none)
        save();
    return refusal;
}

ProfileRefusal PlayerActions::delete_profile(std::string_view name) {
    const ProfileRefusal refusal = settings_.delete_profile(name);
    if (refusal == ProfileRefusal::none)
        save();
    return refusal;
}

bool PlayerActions::offers_autostart() const {
    return outlets_.autostart_enabled && outlets_.set_autostart;
}

bool PlayerActions::autostart_enabled() const {
    return outlets_.autostart_enabled && outlets_.autostart_enabled();
}

std::string PlayerActions::set_autostart(bool enabled) {
    return outlets_.set_autostart ? outlets_.set_autostart(enabled) : std::string();
}

}  // namespace ffb
