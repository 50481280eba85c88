#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "state/connection_epoch.hpp"
#include "state/shared.hpp"

// The live-key registry. Every live value is declared once, on one line below: the record's
// member (named as the key), its default, and its columns. TELEMETRY_SETTERS,
// TELEMETRY_RESET_VALUES and DASHBOARD_FIELDS are derived from these lines, so a new live value
// is one line here plus the code that uses it. The settings have a registry of their own
// (settings/setting_keys.hpp).

// clang-format off

// Live values: the vehicle as the telemetry stream reports it, the master switch and the game's
// connection, in the order of the GET /state reply, which is also the order of
// TELEMETRY_RESET_VALUES.
//   kind: the key's type and the conversion of its stream text: real, integer, boolean, text,
//         or positive_real (a real that is stored only when above 0).
//   field: the name in the stream's header, or NO_FIELD.
//   reset: the value a disconnection puts back (TELEMETRY_RESET_VALUES), or NOT_RESET.
//   shown: SHOWN in the GET /state reply (DASHBOARD_FIELDS), or HIDDEN.
#define FFB_LIVE_KEYS(X)                                                                          \
    /* key                 kind           default  field                      reset      shown */ \
    X(speed,               real,          0.0,     "Speed",                   0.0,       SHOWN)    \
    X(rpm,                 real,          0.0,     "RPM",                     0.0,       SHOWN)    \
    X(rpm_max,             positive_real, 2400.0,  "RPMMax",                  NOT_RESET, SHOWN)    \
    X(pitch,               real,          0.0,     "Pitch",                   0.0,       SHOWN)    \
    X(wheel_slip,          real,          0.0,     "WheelSlip",               0.0,       SHOWN)    \
    X(mass,                real,          0.0,     "Mass",                    0.0,       SHOWN)    \
    X(total_mass,          real,          0.0,     "TotalMass",               0.0,       SHOWN)    \
    X(is_on_field,         boolean,       false,   "IsOnField",               false,     SHOWN)    \
    X(engine_started,      boolean,       true,    "IsEngineStarted",         false,     SHOWN)    \
    X(enabled,             boolean,       true,    NO_FIELD,                  NOT_RESET, SHOWN)    \
    X(handbrake,           boolean,       false,   "IsHandBrakeOn",           false,     HIDDEN)   \
    X(implement_count,     integer,       0,       "AttachedImplementsCount", 0,         HIDDEN)   \
    X(gear,                integer,       0,       "Gear",                    0,         SHOWN)    \
    X(field_id,            integer,       0,       "FieldId",                 0,         SHOWN)    \
    X(vehicle_name,        text,          "",      "VehicleName",             "",        SHOWN)    \
    X(implement_name,      text,          "",      "ImplementName",           "",        SHOWN)    \
    X(cargo_fill_type,     text,          "",      "CargoFillType",           "",        SHOWN)    \
    X(cargo_fill_level,    real,          0.0,     "CargoFillLevel",          0.0,       SHOWN)    \
    X(cargo_fill_capacity, real,          0.0,     "CargoFillCapacity",       0.0,       SHOWN)    \
    X(game_connected,      boolean,       false,   NO_FIELD,                  NOT_RESET, SHOWN)

// clang-format on

namespace ffb {

// The master switch `enabled`, a live value above and never persisted, heads the dashboard's
// switches (TOGGLE_LABELS) and the tray menu with these captions.
inline constexpr std::string_view MASTER_SWITCH_LABEL = "FFB ativo (liga/desliga tudo)";
inline constexpr std::string_view MASTER_SWITCH_MENU_LABEL = "FFB ativo";

// The kinds of live value: each names the key's type and how its stream text is converted.
enum class LiveKind { real, positive_real, integer, boolean, text };

template <LiveKind>
struct LiveType;
template <>
struct LiveType<LiveKind::real> {
    using type = double;
    using constant = double;
};
template <>
struct LiveType<LiveKind::positive_real> : LiveType<LiveKind::real> {};
template <>
struct LiveType<LiveKind::integer> {
    using type = std::int64_t;
    using constant = std::int64_t;
};
template <>
struct LiveType<LiveKind::boolean> {
    using type = bool;
    using constant = bool;
};
template <>
struct LiveType<LiveKind::text> {
    using type = std::string;
    using constant = std::string_view;
};

// The live record that every thread shares: the telemetry as the game last sent it, the master
// switch and the game's connection, with the bookkeeping that reads them as one picture. Member
// names are the key names of the dashboard's JSON. Every member is read from any thread, one at
// a time; each says who writes it. Not here: the settings (settings/settings_store.hpp), what
// the force worker publishes of its wheel (state/program_status.hpp) and the page's requests to
// that wheel (state/wheel_tasks.hpp, the force worker's own).
struct State {
    // Written by the telemetry path alone (the stream, the reset of a disconnection), but for
    // `enabled`, which the player's actions flip from any thread (tray, page, wheel button). The
    // telemetry path is the telemetry worker or the playback of a recording, one at a time
    // (telemetry/live_writer.hpp); "the telemetry path" below means the same.
#define FFB_LIVE_MEMBER(key, kind, default_value, field, reset, shown) \
    Shared<LiveType<LiveKind::kind>::type> key{default_value};
    FFB_LIVE_KEYS(FFB_LIVE_MEMBER)
#undef FFB_LIVE_MEMBER

    // In no table: the stuck timer (the clock's monotonic seconds). Kept by the force worker;
    // the telemetry path's reset clears it.
    Shared<std::optional<double>> stuck_since;

    // Bookkeeping beside the keys, in no output.
    // Moved on by the telemetry path alone, around a reset and the first body of a connection.
    ConnectionEpoch connection_epoch;
    // When a value of the game last arrived, or the game connected (the clock's monotonic
    // seconds): written by the telemetry path alone, so that the force worker can tell a stream
    // that stopped while the pipe stays open.
    Shared<double> values_arrived_at{0.0};
};

// Seconds without a value of the game after which its stream counts as stalled: the game paused,
// hung or lost its exporter while the pipe stays open.
inline constexpr double TELEMETRY_STALL_SECONDS = 0.5;

// Whether no value of the game has arrived for TELEMETRY_STALL_SECONDS at `now`, monotonic
// seconds.
inline bool values_stalled(const State& state, double now) {
    return now - state.values_arrived_at.load() >= TELEMETRY_STALL_SECONDS;
}

// One live value's cell in the record, and a constant of its type (a text as a view).
using LiveCell = std::variant<Shared<double> State::*, Shared<std::int64_t> State::*,
                              Shared<bool> State::*, Shared<std::string> State::*>;
using LiveConstant = std::variant<double, std::int64_t, bool, std::string_view>;

struct LiveKey {
    std::string_view name;
    LiveKind kind;
    LiveCell cell;
    // The name in the stream's header; empty when the stream does not carry the key.
    std::string_view field;
    // What a disconnection puts back; none when it leaves the key alone.
    std::optional<LiveConstant> reset;
    // Part of the GET /state reply.
    bool shown;

    constexpr bool in_stream() const { return !field.empty(); }
    constexpr bool resets() const { return reset.has_value(); }
};

// The columns' words, for the lines of FFB_LIVE_KEYS.
inline constexpr std::string_view NO_FIELD{};
struct NotReset {};
inline constexpr NotReset NOT_RESET{};
inline constexpr bool SHOWN = true;
inline constexpr bool HIDDEN = false;

template <LiveKind Kind>
constexpr std::optional<LiveConstant> live_reset(NotReset) {
    return std::nullopt;
}
template <LiveKind Kind>
constexpr std::optional<LiveConstant> live_reset(typename LiveType<Kind>::constant value) {
    return LiveConstant(std::in_place_type<typename LiveType<Kind>::constant>, value);
}

#define FFB_LIVE_ROW(key, kind, default_value, field, reset, shown) \
    LiveKey{#key, LiveKind::kind, &State::key, field, live_reset<LiveKind::kind>(reset), shown},

inline constexpr auto LIVE_KEYS = std::to_array<LiveKey>({FFB_LIVE_KEYS(FFB_LIVE_ROW)});

#undef FFB_LIVE_ROW

// Each reset constant has its key's type (the two variants list the types in the same order).
static_assert(std::ranges::all_of(LIVE_KEYS, [](const LiveKey& key) {
    return !key.reset || key.reset->index() == key.cell.index();
}));

// Calls `f` with the key's cell in `state`: a Shared<double>, Shared<std::int64_t>,
// Shared<bool> or Shared<std::string>, const when `state` is.
template <class Record, class F>
decltype(auto) with_live_cell(Record& state, const LiveKey& key, F&& f) {
    return std::visit([&](auto member) -> decltype(auto) { return f(state.*member); }, key.cell);
}

// Stores `value`, a constant of the key's own type (a text as a view), into the key.
void store_live_constant(State& state, const LiveKey& key, const LiveConstant& value);

// Of the table, the entries that `keep` selects, each made by `make`, in the table's order.
// Derived tables have exactly as many entries as they select, with no size written by hand.
template <class Table, class Keep>
constexpr std::size_t count_selected(const Table& table, Keep keep) {
    return static_cast<std::size_t>(std::ranges::count_if(table, keep));
}
template <std::size_t Count, class Table, class Keep, class Make>
constexpr auto select_entries(const Table& table, Keep keep, Make make) {
    std::array<decltype(make(*std::ranges::begin(table))), Count> entries{};
    std::size_t i = 0;
    for (const auto& row : table) {
        if (keep(row))
            entries[i++] = make(row);
    }
    return entries;
}

}  // namespace ffb
