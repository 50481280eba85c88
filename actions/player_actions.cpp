#include "actions/player_actions.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "settings/wheel_choice.hpp"

namespace ffb {

PlayerActions::PlayerActions(State& state, SettingsStore& settings, Monitor& monitor,
                             ActionOutlets outlets)
    : state_(state),
      settings_(settings),
      monitor_(monitor),
      outlets_(std::move(outlets)),
      saving_(outlets_.saver, [this] { write_settings(); }) {}

void PlayerActions::write_settings() {
    const SettingsSaved saved =
        outlets_.save_settings ? outlets_.save_settings(settings_) : SettingsSaved();
    if (!saved.kept_as.empty()) {
        const std::string notice = "config.json ilegivel: guardado como " + saved.kept_as;
        monitor_.note(notice);
        state_.settings_notice.store(notice);
    }
    monitor_.note(saved.written ? "Configuracoes salvas" : "Falha ao salvar as configuracoes");
}

void PlayerActions::dismiss_settings_notice() {
    state_.settings_notice.store("");
}

bool PlayerActions::toggle_enabled() {
    const bool enabled = !state_.enabled.load();
    state_.enabled.store(enabled);
    if (outlets_.show_enabled)
        outlets_.show_enabled(enabled);
    monitor_.note(enabled ? "Force feedback ligado" : "Force feedback desligado");
    return enabled;
}

std::shared_ptr<const Settings> PlayerActions::toggle_effect(
    const SwitchKey& key, const std::optional<SetName>& meant_for) {
    std::shared_ptr<const Settings> changed = settings_.change(
        [&key](SettingValues& values) { values.*key.member = (values.*key.member).flipped(); },
        meant_for);
    if (changed)
        save();
    return changed;
}

std::shared_ptr<const Settings> PlayerActions::set_slider(const SliderKey& key, int value,
                                                          const std::optional<SetName>& meant_for) {
    std::shared_ptr<const Settings> changed = settings_.change(
        [&key, value](SettingValues& values) { values.*key.member = value; }, meant_for);
    if (changed)
        save();
    return changed;
}

bool PlayerActions::choose_wheel(const std::optional<WheelIdentity>& wheel) {
    std::optional<WheelIdentity> listed;
    if (wheel) {
        const WheelReport report = state_.wheel_state.load();
        const std::optional<std::size_t> at = find_listed_wheel(report.wheels, wheel);
        if (!at)
            return false;
        listed = report.wheels[*at];
    }
    settings_.choose_wheel(listed);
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

std::string PlayerActions::listen_for_button() {
    if (!wheel_in_use())
        return "Nenhum volante em uso";
    state_.wheel_tasks.ask_listen();
    monitor_.note("Aguardando um botao do volante");
    return {};
}

std::string PlayerActions::measure_min_force() {
    if (!wheel_in_use())
        return "Nenhum volante em uso";
    if (!state_.wheel_tasks.ask_measure())
        return "Uma medicao ja esta em andamento";
    monitor_.note("Medindo a forca minima do volante");
    return {};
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
