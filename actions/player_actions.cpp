/*
 * Carries out a player's actions on the shared state, the settings store, the wheel worker's
 * mailbox and the optional outlets. A settings change runs as an edit inside the store, and what
 * the store returns decides the rest: a null result or a refusal ends the action, otherwise a
 * journal line may be written and a save asked for. Saves go through one coalesced job, which
 * later runs write_settings and journals the outcome. Wheel settings first need a wheel in use,
 * read from the status the worker publishes. Recordings and start with the system are passed on to
 * their outlets and save nothing here.
 */
#include "actions/player_actions.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "settings/wheel_choice.hpp"

namespace ffb {

namespace {

// A change's line in the journal names the setting as the page captions it, what it was and
// what it is, and the vehicle when the change went into its profile.
std::string change_line(std::string_view label, std::string_view change,
                        const std::optional<std::string>& profile) {
    // With label "X", change "40 → 55" and profile "Y" the line reads "X 40 → 55 (perfil Y)";
    // without a profile it ends after the change.
    std::string line = std::string(label) + " " + std::string(change);
    if (profile)
        line += " (perfil " + *profile + ")";
    return line;
}

std::string from_to(const std::string& before, const std::string& after) {
    // The arrow (U+2192) in UTF-8, as the page and the log show it.
    return before + " \xE2\x86\x92 " + after;
}

// A button as the page numbers it: from 1, as the wheels' own software does.
std::string button_text(const std::optional<int>& button) {
    // Stored buttons count from 0, so a stored 3 is shown as "4"; an unset one reads "nenhum".
    return button ? std::to_string(*button + 1) : std::string("nenhum");
}

}  // namespace

// The job takes its saver from outlets_, not from the parameter, which has been moved from by
// then. This relies on outlets_ being declared before saving_, since members are initialised in
// declaration order.
PlayerActions::PlayerActions(State& state, const ProgramStatus& status, WheelTasks& wheel_tasks,
                             SettingsStore& settings, Monitor& monitor, ActionOutlets outlets)
    : state_(state),
      status_(status),
      wheel_tasks_(wheel_tasks),
      settings_(settings),
      monitor_(monitor),
      outlets_(std::move(outlets)),
      saving_(outlets_.saver, [this] { write_settings(); }) {}

void PlayerActions::write_settings() {
    // An empty std::function throws when called, so without this outlet a default SettingsSaved
    // stands in as the result that the lines below report.
    const SettingsSaved saved =
        outlets_.save_settings ? outlets_.save_settings(settings_) : SettingsSaved();
    // Noted whether or not the write succeeded, and ahead of its outcome, so the journal tells of
    // the kept file first.
    if (!saved.kept_as.empty())
        monitor_.note(kept_file_notice(saved.kept_as));
    monitor_.note(saved.written ? "Configuracoes salvas" : "Falha ao salvar as configuracoes");
}

std::string PlayerActions::settings_notice() const {
    return outlets_.config_file ? outlets_.config_file->notice() : std::string();
}

void PlayerActions::dismiss_settings_notice() {
    if (outlets_.config_file)
        outlets_.config_file->dismiss_notice();
}

bool PlayerActions::toggle_enabled() {
    const bool enabled = !state_.enabled.load();
    state_.enabled.store(enabled);
    // The tray gets the value computed here instead of reading the state again, so the icon, the
    // journal line and the return value agree within one call.
    if (outlets_.show_enabled)
        outlets_.show_enabled(enabled);
    monitor_.note(enabled ? "Force feedback ligado" : "Force feedback desligado");
    return enabled;
}

std::shared_ptr<const Settings> PlayerActions::toggle_effect(
    const SwitchKey& key, const std::optional<SetName>& meant_for) {
    // The flip happens inside the store's edit, on the values it hands over, so it never starts
    // from an older copy the caller holds.
    std::shared_ptr<const Settings> changed = settings_.change(
        [&key](SettingValues& values) { values.*key.member = (values.*key.member).flipped(); },
        meant_for);
    if (changed) {
        // The new position is read from the returned settings, not from the store again, where
        // another thread may have changed it since.
        monitor_.note(change_line(key.label, ((*changed).*key.member).on() ? "ligado" : "desligado",
                                  changed->profile));
        save();
    }
    return changed;
}

std::shared_ptr<const Settings> PlayerActions::set_effect(const SwitchKey& key, bool on,
                                                          const std::optional<SetName>& meant_for) {
    // Filled in by the edit with the switch's earlier position; until then it equals the target,
    // which counts as no change.
    bool was = on;
    std::shared_ptr<const Settings> changed = settings_.change(
        [&key, on, &was](SettingValues& values) {
            was = (values.*key.member).on();
            values.*key.member = SwitchValue(on);
        },
        meant_for);
    if (changed) {
        // Setting a switch to where it already stands adds no journal line, but the save below is
        // still asked for.
        if (was != on)
            monitor_.note(change_line(key.label, on ? "ligado" : "desligado", changed->profile));
        save();
    }
    return changed;
}

std::shared_ptr<const Settings> PlayerActions::set_slider(const SliderKey& key, int value,
                                                          const std::optional<SetName>& meant_for) {
    // Holds the earlier value once the edit has run: moving a slider from 40 to 55 journals "40 →
    // 55", while 55 to 55 journals nothing and still asks for a save.
    int before = value;
    std::shared_ptr<const Settings> changed = settings_.change(
        [&key, value, &before](SettingValues& values) {
            before = values.*key.member;
            values.*key.member = value;
        },
        meant_for);
    if (changed) {
        if (before != value)
            monitor_.note(change_line(key.label,
                                      from_to(std::to_string(before), std::to_string(value)),
                                      changed->profile));
        save();
    }
    return changed;
}

std::shared_ptr<const Settings> PlayerActions::reset_values(
    const std::optional<SetName>& meant_for) {
    // Only the values are replaced by their defaults; the set they belong to stays, which is why
    // the profile's name can still be read from the result below.
    std::shared_ptr<const Settings> changed =
        settings_.change([](SettingValues& values) { values = SettingValues{}; }, meant_for);
    if (changed) {
        monitor_.note(changed->profile
                          ? "Valores iniciais restaurados no perfil de " + *changed->profile
                          : std::string("Valores iniciais restaurados nos valores gerais"));
        save();
    }
    return changed;
}

bool PlayerActions::choose_wheel(const std::optional<WheelIdentity>& wheel) {
    // Stays empty when the caller names no wheel, which the store takes as the choice of the first
    // one.
    std::optional<WheelIdentity> listed;
    if (wheel) {
        // The search and the lookup by index use this one copy of the report, so the index cannot
        // point into a list published later.
        const WheelReport report = status_.wheel_state.load();
        const std::optional<std::size_t> at = find_listed_wheel(report.wheels, wheel);
        if (!at)
            return false;
        // The entry from the list is stored, not the identity the caller passed in.
        listed = report.wheels[*at];
    }
    settings_.choose_wheel(listed);
    monitor_.note("Volante escolhido: " + (listed ? listed->name : std::string("o primeiro")));
    save();
    return true;
}

std::optional<WheelIdentity> PlayerActions::wheel_in_use() const {
    // Status and identity come from a single load, so they are not mixed from two reports. The
    // copy is not const so that the identity can be moved out of it.
    WheelReport report = status_.wheel_state.load();
    if (report.status != WheelStatus::in_use)
        return std::nullopt;
    return std::move(report.current);
}

std::optional<WheelSettings> PlayerActions::change_wheel_settings(
    const std::function<void(WheelSettings&)>& edit) {
    // Read once: the change and its journal lines name this same wheel even if another comes into
    // use meanwhile.
    const std::optional<WheelIdentity> wheel = wheel_in_use();
    if (!wheel)
        return std::nullopt;
    WheelSettings before;
    WheelSettings settings = settings_.change_wheel(*wheel, [&](WheelSettings& now) {
        // Copied inside the store's change, just before the edit, so the comparison below starts
        // from exactly the values that the edit received.
        before = now;
        edit(now);
    });
    // One edit may touch several settings, so each is compared as text and gets its own line only
    // when it differs. A button going from 3 to 4 in storage reads "4 → 5".
    const auto note = [&](std::string_view label, const std::string& was, const std::string& is) {
        if (was != is)
            monitor_.note(std::string(label) + " " + from_to(was, is) + " (volante " + wheel->name +
                          ")");
    };
    for (const WheelResponseKey& key : WHEEL_RESPONSE_KEYS)
        note(key.label, std::to_string(before.response.*key.member),
             std::to_string(settings.response.*key.member));
    note(TICK_RATE_KEY.label, std::to_string(before.tick_rate), std::to_string(settings.tick_rate));
    note(WHEEL_BUTTON_TEXT.label, button_text(before.ffb_button), button_text(settings.ffb_button));
    const auto kind_text = [](const WheelKind* kind) {
        return kind ? std::string(kind->label) : std::string("nenhum");
    };
    note(WHEEL_KIND_TEXT.label, kind_text(before.kind), kind_text(settings.kind));
    save();
    return settings;
}

std::string PlayerActions::listen_for_button() {
    if (!wheel_in_use())
        return "Nenhum volante em uso";
    // This only leaves the request; the press and its binding come later, so empty text means
    // asked, not bound.
    wheel_tasks_.ask_listen();
    monitor_.note("Aguardando um botao do volante");
    return {};
}

std::string PlayerActions::measure_min_force() {
    if (!wheel_in_use())
        return "Nenhum volante em uso";
    // The mailbox itself decides whether a measurement can be taken on, so the journal line
    // follows only an accepted request.
    if (!wheel_tasks_.ask_measure())
        return "Uma medicao ja esta em andamento";
    monitor_.note("Medindo a forca minima do volante");
    return {};
}

ProfileRefusal PlayerActions::save_profile(std::optional<std::string_view> expected) {
    const ProfileRefusal refusal = settings_.save_profile(expected);
    if (refusal == ProfileRefusal::none) {
        // The name comes from the settings in force after the profile was made, because `expected`
        // may be empty.
        monitor_.note("Perfil salvo: " + settings_.in_force()->profile.value_or(""));
        save();
    }
    return refusal;
}

ProfileRefusal PlayerActions::delete_profile(std::string_view name) {
    const ProfileRefusal refusal = settings_.delete_profile(name);
    if (refusal == ProfileRefusal::none) {
        monitor_.note("Perfil apagado: " + std::string(name));
        save();
    }
    return refusal;
}

bool PlayerActions::offers_recordings() const {
    return outlets_.recordings != nullptr;
}

std::string PlayerActions::start_recording() {
    // Without recordings the answer is empty text, the same as success; offers_recordings is what
    // tells the two apart.
    return outlets_.recordings ? outlets_.recordings->start_recording() : std::string();
}

std::string PlayerActions::stop_recording() {
    RecordingCommands* recordings = outlets_.recordings;
    if (!recordings)
        return {};
    // With a playback and a recording both going, this call ends only the playback; a later call,
    // once none is reported, stops the recording.
    if (recordings->status().playing)
        return recordings->stop_playback();
    return recordings->stop_recording();
}

std::string PlayerActions::play_recording(const std::string& name) {
    return outlets_.recordings ? outlets_.recordings->play(name) : std::string();
}

std::string PlayerActions::delete_recording(const std::string& name) {
    return outlets_.recordings ? outlets_.recordings->remove(name) : std::string();
}

std::string PlayerActions::rename_recording(const std::string& name, std::string_view title) {
    return outlets_.recordings ? outlets_.recordings->rename(name, title) : std::string();
}

bool PlayerActions::playing_recording() const {
    return outlets_.recordings && outlets_.recordings->playing();
}

RecordingsStatus PlayerActions::recordings() const {
    return outlets_.recordings ? outlets_.recordings->status() : RecordingsStatus();
}

bool PlayerActions::offers_autostart() const {
    // Both outlets are needed: a switch that could be read but not set, or set but not read, is
    // not offered.
    return outlets_.autostart_enabled && outlets_.set_autostart;
}

bool PlayerActions::autostart_enabled() const {
    return outlets_.autostart_enabled && outlets_.autostart_enabled();
}

std::string PlayerActions::set_autostart(bool enabled) {
    if (!outlets_.set_autostart)
        return {};
    std::string refused = outlets_.set_autostart(enabled);
    // Only a change the system accepted is journalled. No save follows, since this setting is not
    // kept in config.json.
    if (refused.empty())
        monitor_.note(enabled ? "Iniciar com o sistema ligado" : "Iniciar com o sistema desligado");
    return refused;
}

}  // namespace ffb
