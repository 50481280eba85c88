#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "actions/recording_commands.hpp"
#include "host/file_worker.hpp"
#include "monitor/monitor.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_store.hpp"
#include "state/program_status.hpp"
#include "state/state.hpp"
#include "state/wheel_tasks.hpp"

namespace ffb {

// What an action reaches beyond the record, the force worker, the settings and the journal. The
// start sequence wires these to the settings file, the tray and the system; tests wire fakes.
struct ActionOutlets {
    // Writes config.json from the settings as they stand when it runs; not written when it
    // could not. Runs on `saver` when one is given.
    std::function<SettingsSaved(const SettingsStore& settings)> save_settings;
    // Recolours the tray icon after the master switch flipped; safe from any thread.
    std::function<void(bool enabled)> show_enabled;
    // Start with the system, whose truth is the system's own: read anew each time, and written
    // there, never into config.json. set_autostart returns the message for the player, empty on
    // success. Without them the program offers no such switch.
    std::function<bool()> autostart_enabled;
    std::function<std::string(bool enabled)> set_autostart;
    // The thread that every save runs on, so that no action (the force worker's after a
    // measurement or a binding, the page's, the tray's) waits for the file, its fsync or a lock
    // that a write holds. Saves asked for while one waits there are one save; one asked for
    // while one is being written follows it, so the last change is the one on disk. Without a
    // saver a save runs at once on the thread of the change. The saver is the program's; it
    // must have run what it holds of these actions' saves before they go.
    FileWorker* saver = nullptr;
    // The telemetry recordings; without them the program offers none.
    RecordingCommands* recordings = nullptr;
    // config.json, whose notice the settings view shows until the player dismisses it
    // (ConfigFile::notice). Without it there is none.
    ConfigFile* config_file = nullptr;
};

// Everything a player can do, each as one function that makes the change, saves when it
// should, writes the journal line and tells the tray. The tray menu, the dashboard and any
// other source of a player's action call these and hold no logic of their own. Safe from any
// thread; a save is only asked for here, and written, with its journal line, on the saver.
class PlayerActions {
  public:
    // `status` and `wheel_tasks` are the force-feedback worker's own (ffb/ffb_worker.hpp): the
    // wheel it publishes, and its mailbox for what is asked of that wheel.
    PlayerActions(State& state, const ProgramStatus& status, WheelTasks& wheel_tasks,
                  SettingsStore& settings, Monitor& monitor, ActionOutlets outlets);

    // The master switch "FFB ativo": off at once, back on with the glide; the icon follows.
    // Never saved: every start begins on. Returns the switch as it now stands.
    bool toggle_enabled();
    // Flips an effect switch of the values in force, then saves.
    // Both return the settings in force after the change. `meant_for`, when given, is the set of
    // values the player saw (a vehicle's profile, or none for the general values); when another
    // set is in force by now, nothing changes and nothing is returned. The tray acts on whatever
    // is in force and names none.
    std::shared_ptr<const Settings> toggle_effect(const SwitchKey& key,
                                                  const std::optional<SetName>& meant_for = {});
    // Sets an effect switch of the values in force to `on`, then saves: a way back to a known
    // value that a flip made meanwhile (the tray) cannot turn around.
    std::shared_ptr<const Settings> set_effect(const SwitchKey& key, bool on,
                                               const std::optional<SetName>& meant_for = {});
    // Stores a slider's value, already converted, into the values in force, then saves.
    std::shared_ptr<const Settings> set_slider(const SliderKey& key, int value,
                                               const std::optional<SetName>& meant_for = {});
    // Puts every value of the set in force (the general values, or the vehicle's profile, which
    // stays) back to its start value, then saves; the journal names the set.
    std::shared_ptr<const Settings> reset_values(const std::optional<SetName>& meant_for = {});
    // Chooses the wheel to drive, which must be one of the qualifying wheels now listed, or
    // none for the first; then saves. A wheel that is not listed changes nothing (false).
    bool choose_wheel(const std::optional<WheelIdentity>& wheel);
    // The wheel now driven; none while no wheel is in use.
    std::optional<WheelIdentity> wheel_in_use() const;
    // Changes the own settings of the wheel in use (its response, its button), then saves.
    // Returns them as they now stand; nothing, and no change, while no wheel is in use.
    std::optional<WheelSettings> change_wheel_settings(
        const std::function<void(WheelSettings&)>& edit);
    // Asks the force-feedback worker to wait for a press of one of the wheel's buttons and bind
    // it as the master switch's (through change_wheel_settings). Empty when asked, else the
    // message for the player: no wheel in use.
    std::string listen_for_button();
    // Asks the force-feedback worker to measure the wheel's minimum force and store it as the
    // wheel's `min_force`. Empty when asked, else the message for the player: no wheel in use,
    // or a measurement already running.
    std::string measure_min_force();
    // A profile for the vehicle now driven, from the values in force; saved when made.
    // `expected` is the vehicle the player saw.
    ProfileRefusal save_profile(std::optional<std::string_view> expected);
    // Deletes a vehicle's profile; saved when deleted.
    ProfileRefusal delete_profile(std::string_view name);

    // What the settings view tells the player about config.json; empty for nothing.
    std::string settings_notice() const;
    // The player has read it.
    void dismiss_settings_notice();

    // The recordings, while the program offers them: each returns empty text on success, else
    // the message for the player.
    bool offers_recordings() const;
    std::string start_recording();
    // One "Parar" for whichever is going: a playback first, since it is what the wheel feels.
    std::string stop_recording();
    std::string play_recording(const std::string& name);
    std::string delete_recording(const std::string& name);
    std::string rename_recording(const std::string& name, std::string_view title);
    // Whether the live values come from a recording played back, not from the game.
    bool playing_recording() const;
    RecordingsStatus recordings() const;

    // Whether the program offers start with the system at all.
    bool offers_autostart() const;
    bool autostart_enabled() const;
    // Empty on success, else the message for the player.
    std::string set_autostart(bool enabled);

    // What the sources of actions show.
    const State& state() const { return state_; }
    const ProgramStatus& status() const { return status_; }
    const WheelTasks& wheel_tasks() const { return wheel_tasks_; }
    const SettingsStore& settings() const { return settings_; }
    Monitor& monitor() const { return monitor_; }

    // Writes the settings on the saver, as a change does: at start, for a config.json that gave
    // no settings at all, so that it is kept beside it before the player first looks.
    void write_settings_soon() { save(); }

  private:
    void save() { saving_.ask(); }
    // On the saver: the write, then what the player is told of it.
    void write_settings();

    State& state_;
    const ProgramStatus& status_;
    WheelTasks& wheel_tasks_;
    SettingsStore& settings_;
    Monitor& monitor_;
    const ActionOutlets outlets_;
    CoalescedJob saving_;
};

}  // namespace ffb
