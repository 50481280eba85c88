#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "settings/switch_value.hpp"
#include "state/state.hpp"

namespace ffb {

// The persisted keys, in the order in which they stand in config.json: the effect switches,
// then the slider percentages. `enabled` is never persisted.
inline constexpr auto CONFIG_KEYS = [] {
    std::array<std::string_view, EFFECT_SWITCH_KEYS.size() + SLIDER_KEYS.size()> keys{};
    std::size_t i = 0;
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        keys[i++] = key.name;
    for (const SliderKey& key : SLIDER_KEYS)
        keys[i++] = key.name;
    return keys;
}();

// The values in force in the record's cells, as the members of CONFIG_KEYS in that order.
Json settings_members(const State& state);

// Takes the members of CONFIG_KEYS that `object` holds into the cells (switches as they stand,
// percentages through the shared conversion; a refused or missing one keeps its value), then
// recomputes the coefficients.
void apply_settings_members(State& state, const Json& object);

// What config.json holds: the general values in CONFIG_KEYS order (whether or not a vehicle's
// profile is in force), then `wheel` while a wheel is chosen, then `profiles` while a profile
// exists.
Json config_snapshot(const State& state);

// The bytes of config.json for a snapshot: indented by 2, ASCII only, no line end after the
// closing brace.
std::string config_file_text(const Json& snapshot, std::string_view line_end);

// Takes the members of a parsed settings document into `state`: switches as they stand,
// percentages through the shared conversion, then recomputes the coefficients, then the wheel
// choice, which is dropped when it is not a valid one, then the profiles (state/profiles.hpp).
// Members that are missing, unknown (`enabled` among them) or whose percentage does not convert
// change nothing; a document that is not an object changes nothing.
void apply_config(State& state, const Json& document);

// Deepest nesting of a value that config.json may hold. A switch keeps any JSON value the file
// gives it and writes it back with every save and /config reply, whose writer recurses and
// indents by depth: a file nested a hundred thousand deep would overflow the stack there.
inline constexpr int MAX_SETTINGS_DEPTH = 32;

// Largest config.json that is read. Without profiles the file the program writes is under
// 1 KiB; with the most profiles, each named by the longest name of characters that are written
// as surrogate pairs, it comes near 1.6 MB.
inline constexpr std::size_t MAX_SETTINGS_SIZE = 4 * 1024 * 1024;

// Reads config.json once at start. No file, one that is not a regular file or is larger than
// MAX_SETTINGS_SIZE, an unreadable one, a byte-order mark, nesting deeper than
// MAX_SETTINGS_DEPTH or any JSON fault leaves `state` as it is.
void load_config(State& state, const std::filesystem::path& config_path);

// Rewrites config.json whole from `state`. The new text goes to a new temporary file beside it
// that then takes the old file's place in one step, keeping its permissions, so a failed or
// concurrent save never leaves a torn file; saves from several threads are serialised.
// Returns whether the file was written; the change holds in memory either way.
bool save_config(const State& state, const std::filesystem::path& config_path);

}  // namespace ffb
