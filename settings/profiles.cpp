#include "settings/profiles.hpp"

#include <mutex>
#include <utility>

#include "settings/percentage.hpp"
#include "state/connection_epoch.hpp"

namespace ffb {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Everything below runs with the book's lock held.

// The values in force as a profile keeps them: every switch as a boolean.
Json profile_values_in_force(const State& state) {
    Json values = Json::object();
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        values[std::string(key.name)] = (state.*key.cell).on();
    for (const SliderKey& key : SLIDER_KEYS)
        values[std::string(key.name)] = (state.*key.cell).load();
    return values;
}

// Who should be in force for the vehicle now driven.
std::optional<std::string> wanted(const State& state, const ProfileBook& book) {
    if (book.profiles.empty())
        return std::nullopt;
    std::string name = profile_name(state.vehicle_name.load());
    if (!book.profiles.contains(name))
        return std::nullopt;
    return name;
}

// Hands the cells over from whoever is in force to `next`: the values in force go back into the
// book, and the next one's values come out of it through the settings file's conversions.
void put_in_force(State& state, ProfileBook& book, const std::optional<std::string>& next) {
    if (next == book.active)
        return;
    if (book.active)
        book.profiles[*book.active] = profile_values_in_force(state);
    else
        book.general = settings_members(state);
    apply_settings_members(state, next ? book.profiles[*next] : book.general);
    if (!next)
        book.general = nullptr;
    book.active = next;
}

}  // namespace

std::string profile_name(std::string_view vehicle_name) {
    while (!vehicle_name.empty() && is_space(vehicle_name.front()))
        vehicle_name.remove_prefix(1);
    while (!vehicle_name.empty() && is_space(vehicle_name.back()))
        vehicle_name.remove_suffix(1);
    return std::string(vehicle_name);
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return count;
}

Json profile_values_from_json(const Json& value) {
    Json values = Json::object();
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS) {
        const auto member = value.is_object() ? value.find(key.name) : value.end();
        const bool good = member != value.end() && member->is_boolean();
        values[std::string(key.name)] = good ? member->get<bool>() : key.default_on;
    }
    for (const SliderKey& key : SLIDER_KEYS) {
        std::optional<int> pct;
        if (value.is_object()) {
            if (const auto member = value.find(key.name); member != value.end())
                pct = percentage_from_json(*member);
        }
        values[std::string(key.name)] = pct.value_or(key.default_pct);
    }
    return values;
}

void load_profiles(State& state, const Json& member) {
    ProfileBook& book = state.profiles;
    std::lock_guard lock(book.mutex);
    if (!member.is_object())
        return;
    book.profiles = Json::object();
    book.general = nullptr;
    book.active.reset();
    for (const auto& [key, value] : member.items()) {
        if (book.profiles.size() == MAX_PROFILES)
            break;
        std::string name = profile_name(key);
        if (!value.is_object() || name.empty() || character_count(name) > MAX_PROFILE_NAME ||
            book.profiles.contains(name)) {
            continue;
        }
        book.profiles[std::move(name)] = profile_values_from_json(value);
    }
}

SavedProfiles saved_profiles(const State& state) {
    const ProfileBook& book = state.profiles;
    std::lock_guard lock(book.mutex);
    SavedProfiles saved{book.active ? book.general : settings_members(state), book.profiles,
                        book.active};
    if (book.active)
        saved.profiles[*book.active] = profile_values_in_force(state);
    return saved;
}

void follow_vehicle(State& state) {
    ProfileBook& book = state.profiles;
    {
        std::lock_guard lock(book.mutex);
        if (wanted(state, book) == book.active)
            return;
    }
    // Groups are opened before the book is locked, wherever they are opened.
    const NewConnectionValues group(state.connection_epoch);
    std::lock_guard lock(book.mutex);
    put_in_force(state, book, wanted(state, book));
}

ProfileRefusal save_vehicle_profile(State& state, std::optional<std::string_view> expected) {
    ProfileBook& book = state.profiles;
    std::lock_guard lock(book.mutex);
    std::string name = profile_name(state.vehicle_name.load());
    if (name.empty())
        return ProfileRefusal::no_vehicle;
    if (expected && profile_name(*expected) != name)
        return ProfileRefusal::vehicle_changed;
    if (character_count(name) > MAX_PROFILE_NAME)
        return ProfileRefusal::name_too_long;
    if (!book.profiles.contains(name) && book.profiles.size() >= MAX_PROFILES)
        return ProfileRefusal::too_many;
    // The values in force stay in force; they now belong to this vehicle.
    const Json values = profile_values_in_force(state);
    if (book.active != name) {
        if (book.active)
            book.profiles[*book.active] = values;
        else
            book.general = settings_members(state);
        book.active = name;
    }
    book.profiles[name] = values;
    // A switch that the general values held as another JSON type becomes the boolean the
    // profile keeps; what it does is the same.
    apply_settings_members(state, values);
    return ProfileRefusal::none;
}

ProfileRefusal delete_profile(State& state, std::string_view requested) {
    ProfileBook& book = state.profiles;
    const std::string name = profile_name(requested);
    {
        std::lock_guard lock(book.mutex);
        if (!book.profiles.contains(name))
            return ProfileRefusal::not_found;
        if (book.active != name) {
            book.profiles.erase(name);
            return ProfileRefusal::none;
        }
    }
    // The one in force: the general values come back, gliding.
    const NewConnectionValues group(state.connection_epoch);
    std::lock_guard lock(book.mutex);
    if (!book.profiles.contains(name))
        return ProfileRefusal::not_found;
    if (book.active == name)
        put_in_force(state, book, std::nullopt);
    book.profiles.erase(name);
    return ProfileRefusal::none;
}

}  // namespace ffb
