#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_store.hpp"
#include "state/shared.hpp"
#include "text/json.hpp"

namespace ffb {

// The members of CONFIG_KEYS for one set of values, in that order.
Json setting_values_json(const SettingValues& values);

// config.json as JSON: the general values in CONFIG_KEYS order, then `wheel` while a wheel is
// chosen, then `profiles` while a profile exists (each profile the members of CONFIG_KEYS, its
// switches booleans), then `wheel_settings` while a wheel has settings other than the start
// values. A file without the later members stays as it was.
Json config_snapshot(const SettingsDocument& document);

// The document a parsed settings file describes, over the start values. The general values:
// switches as they stand, percentages through the shared conversion (a refused or missing one
// keeps its start value); `enabled` and other unknown members are ignored. The wheel choice is
// dropped when it is not a valid one. The profiles: a member that is not an object is ignored
// whole; an entry is dropped when its value is not an object or its name (after profile_name)
// is empty, longer than MAX_PROFILE_NAME or already taken; entries after the first MAX_PROFILES
// are dropped; within a profile a missing or bad value takes its key's start value. The wheels'
// settings as wheel_settings_map_from_json reads them. A document
// that is not an object gives the start values.
SettingsDocument document_from_config(const Json& config);

// One profile's values from JSON: each of CONFIG_KEYS, a switch as a JSON boolean, a
// percentage through the shared conversion; a missing or bad one takes its key's start value.
SettingValues profile_values_from_json(const Json& value);

// The bytes of config.json for a snapshot: indented by 2, ASCII only, no line end after the
// closing brace.
std::string config_file_text(const Json& snapshot, std::string_view line_end);

// Deepest nesting of a value that config.json may hold. A switch keeps any JSON value the file
// gives it and writes it back with every save and /config reply, whose writer recurses and
// indents by depth: a file nested a hundred thousand deep would overflow the stack there.
inline constexpr int MAX_SETTINGS_DEPTH = 32;

// Largest config.json that is read. Without profiles the file the program writes is under
// 1 KiB; with the most profiles, each named by the longest name of characters that are written
// as surrogate pairs, it comes near 1.6 MB.
inline constexpr std::size_t MAX_SETTINGS_SIZE = 4 * 1024 * 1024;

// What one save of the settings did.
struct SettingsSaved {
    // Most saves only write: a plain success or failure says all.
    SettingsSaved(bool written = false) : written(written) {}

    bool written;
    // The name under which this save first kept a config.json that could not be read; empty
    // otherwise.
    std::string kept_as;
};

// config.json over one run: read once at start, then rewritten after each change, on the
// program's saver thread (see ActionOutlets::saver), which alone calls save. A regular
// file that was there but could not be read (a stray comma, too large, a number out of range)
// still starts the program on the start values, as no file would; before the first save writes
// over it, it is kept under the first free name of config.json.ilegivel,
// config.json.ilegivel.2, ..., never over an earlier one, so a player's settings are never lost.
// So is a file that reads but whose settings the program cannot carry whole: the first save
// would drop or change something it held (a member of the wrong shape, a profile or wheel that
// cannot be taken, a name that is trimmed, a wheel value that is clamped, a member the program
// does not know), other than a general percentage through its conversion or `enabled`.
class ConfigFile {
  public:
    explicit ConfigFile(std::filesystem::path path) : path_(std::move(path)) {}

    // Reads the file once at start. No file, one that is not a regular file or is larger than
    // MAX_SETTINGS_SIZE, an unreadable one, a byte-order mark, nesting deeper than
    // MAX_SETTINGS_DEPTH or any JSON fault gives the start values. Notes whether the file is to
    // be kept.
    SettingsDocument load();
    // Rewrites the file whole from the store's document, after the keeping. The new text goes
    // to a new temporary file beside it that then takes the old file's place in one step,
    // keeping its permissions, so a failed or concurrent save never leaves a torn file. Saves
    // from several threads are serialised, each taking the document when its turn comes, so the
    // last one written holds every change made before it. Returns whether the file was written;
    // the change holds in memory either way. A file that cannot be kept is not written over: the
    // save fails, and the next one tries again.
    SettingsSaved save(const SettingsStore& settings);

    // What the settings view tells the player about the file until dismissed (the save that kept
    // an unreadable one says where it went); empty for nothing. Safe from any thread.
    std::string notice() const { return notice_.load(); }
    void dismiss_notice() { notice_.store(""); }

  private:
    const std::filesystem::path path_;
    // Held across a whole save, and by a load while it sets unreadable_, which it guards.
    std::mutex saving_;
    bool unreadable_ = false;
    // A lock of its own, not saving_: the dashboard reads it on the thread that keeps its time,
    // which must never wait for a write to reach the disk.
    Shared<std::string> notice_;
};

// What the journal and the settings view say of a config.json kept under `kept_as`.
std::string kept_file_notice(std::string_view kept_as);

}  // namespace ffb
