/*
 * Checks what one telemetry message does to a State. A HEADER message yields a list of field
 * names, which the caller keeps and hands back with each BODY message, whose values are matched to
 * those names by position. The tests go through header() and then body(), and read the keys of the
 * State afterwards. A table of rows covers how raw text becomes a number, a flag or a name, and
 * when a key keeps its old value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telemetry/telemetry_message.hpp"
#include "telemetry/value_conversions.hpp"

namespace ffb {
namespace {

using Names = std::vector<std::string>;

// Passes no earlier names, so the result comes from this text alone.
HeaderFields header(State& state, const std::string& names) {
    return apply_telemetry_message(state, "HEADER§" + names, std::nullopt);
}

// Hands the names back as a caller would. The check inside means that each test using this helper
// also proves the header outlives the body, ready for the next one.
void body(State& state, const HeaderFields& names, const std::string& values) {
    const HeaderFields after = apply_telemetry_message(state, "BODY§" + values, names);
    EXPECT_EQ(after, names) << "a body never changes the header names";
}

// The table itself, against its documented copy, is in key_registry_test.cpp.
TEST(TelemetrySetters, AreFoundByTheExactFieldName) {
    // Fatal on purpose: the next line dereferences the pointer.
    ASSERT_NE(find_telemetry_setter("Speed"), nullptr);
    EXPECT_EQ(find_telemetry_setter("Speed")->key->name, "speed");
    // "speed" is the name of the key, not of the field. The lookup neither folds case nor trims
    // spaces.
    EXPECT_EQ(find_telemetry_setter("speed"), nullptr);
    EXPECT_EQ(find_telemetry_setter("Speed "), nullptr);
}

TEST(ApplyTelemetryMessage, EveryFieldReachesItsKey) {
    State state;
    const HeaderFields names = header(
        state,
        "Speed§RPM§IsEngineStarted§RPMMax§Pitch§Mass§TotalMass§WheelSlip§IsOnField§IsHandBrakeOn§"
        "AttachedImplementsCount§Gear§FieldId§VehicleName§ImplementName§CargoFillType§"
        "CargoFillLevel§CargoFillCapacity");
    body(state, names,
         "12.5§1800§0§2600§-0.1§9.5§14§0.25§1§1§2§3§41§Fendt 942§Plow§WHEAT§1200§8000");
    EXPECT_EQ(state.speed.load(), 12.5);
    EXPECT_EQ(state.rpm.load(), 1800.0);
    EXPECT_FALSE(state.engine_started.load());
    EXPECT_EQ(state.rpm_max.load(), 2600.0);
    // -0.1 has no exact binary form; the plain comparison holds because the parsed text and the
    // literal round to the same double.
    EXPECT_EQ(state.pitch.load(), -0.1);
    EXPECT_EQ(state.mass.load(), 9.5);
    EXPECT_EQ(state.total_mass.load(), 14.0);
    EXPECT_EQ(state.wheel_slip.load(), 0.25);
    EXPECT_TRUE(state.is_on_field.load());
    EXPECT_TRUE(state.handbrake.load());
    EXPECT_EQ(state.implement_count.load(), 2);
    EXPECT_EQ(state.gear.load(), 3);
    EXPECT_EQ(state.field_id.load(), 41);
    EXPECT_EQ(state.vehicle_name.load(), "Fendt 942");
    EXPECT_EQ(state.implement_name.load(), "Plow");
    EXPECT_EQ(state.cargo_fill_type.load(), "WHEAT");
    EXPECT_EQ(state.cargo_fill_level.load(), 1200.0);
    EXPECT_EQ(state.cargo_fill_capacity.load(), 8000.0);
}

TEST(ApplyTelemetryMessage, AHeaderReturnsItsNamesExactlyAndWritesNothing) {
    State state;
    // Empty and repeated names stay in the list, since a value finds its name by position:
    // dropping the empty second entry would move each later value one field to the left.
    EXPECT_EQ(header(state, "Speed§§Speed§Gear¶x§Gear\n"),
              (Names{"Speed", "", "Speed", "Gear¶x", "Gear\n"}) /* names are never cut at ¶ */);
    // A new header replaces the old names; it does not add to them.
    EXPECT_EQ(apply_telemetry_message(state, "HEADER§Gear", Names{"Speed"}), Names{"Gear"});
    EXPECT_EQ(state.speed.load(), 0.0);
}

TEST(ApplyTelemetryMessage, SpeedGearAndVehicleName) {
    State state;
    const HeaderFields names = header(state, "Speed§Gear§VehicleName");
    // 2.9 loses its fraction and becomes 2, and the bytes of the accented letters pass through
    // unchanged.
    body(state, names, "12.5§2.9§Massey Ferguson 8S ção");
    EXPECT_EQ(state.speed.load(), 12.5);
    EXPECT_EQ(state.gear.load(), 2);
    EXPECT_EQ(state.vehicle_name.load(), "Massey Ferguson 8S ção");
}

TEST(ApplyTelemetryMessage, EveryTextKeyKeepsAtMostTheBound) {
    State state;
    const HeaderFields names = header(state, "VehicleName§ImplementName§CargoFillType");
    // One-byte letters, so the bound comes out the same whether bytes or characters are counted.
    const std::string long_text(5 * MAX_TELEMETRY_TEXT, 'n');
    body(state, names, long_text + "§" + long_text + "§" + long_text);
    const std::string kept(MAX_TELEMETRY_TEXT, 'n');
    EXPECT_EQ(state.vehicle_name.load(), kept);
    EXPECT_EQ(state.implement_name.load(), kept);
    EXPECT_EQ(state.cargo_fill_type.load(), kept);
}

// One field sent as raw text, and what a key must then hold, written as text so that numbers,
// flags and names fit in one table.
struct ValueCase {
    const char* field;
    const char* value;
    const char* key;  // which key to read back
    std::string expected;
};

// std::to_string writes a double with six decimals, so the rows build their expected numbers with
// the same call. A key not listed here falls through to the vehicle name, so a new kind of row
// needs its own branch.
std::string read_key(State& state, std::string_view key) {
    if (key == "speed")
        return std::to_string(state.speed.load());
    if (key == "gear")
        return std::to_string(state.gear.load());
    if (key == "rpm_max")
        return std::to_string(state.rpm_max.load());
    if (key == "engine_started")
        return state.engine_started.load() ? "true" : "false";
    if (key == "is_on_field")
        return state.is_on_field.load() ? "true" : "false";
    return state.vehicle_name.load();
}

// Each row starts from speed 5, gear 4, rpm_max 2400, engine on, on a field, name "old".
const ValueCase VALUE_CASES[] = {
    {"Gear", "-1.5", "gear", "-1"},
    {"Gear", "x", "gear", "4"},
    {"Gear", "inf", "gear", "4"},
    {"Gear", "", "gear", "4"},
    {"Gear", "3¶7", "gear", "3"},
    {"Gear", "3\n", "gear", "3"},
    {"Speed", " 7.5 ", "speed", std::to_string(7.5)},
    {"Speed", "7,5", "speed", std::to_string(5.0)},
    {"Speed", "", "speed", std::to_string(5.0)},
    {"Speed", "nan", "speed", std::to_string(5.0)},
    {"Speed", "infinity", "speed", std::to_string(5.0)},
    {"Speed", "1e999", "speed", std::to_string(5.0)},
    {"Speed", "¶3", "speed", std::to_string(5.0)},
    {"Speed", "7.5\r\n", "speed", std::to_string(7.5)},
    {"RPMMax", "0", "rpm_max", std::to_string(2400.0)},
    {"RPMMax", "-100", "rpm_max", std::to_string(2400.0)},
    {"RPMMax", "nan", "rpm_max", std::to_string(2400.0)},
    {"RPMMax", "3100", "rpm_max", std::to_string(3100.0)},
    {"IsEngineStarted", "1", "engine_started", "true"},
    {"IsEngineStarted", "0", "engine_started", "false"},
    {"IsEngineStarted", "true", "engine_started", "false"},
    {"IsEngineStarted", "1.0", "engine_started", "false"},
    {"IsEngineStarted", " 1", "engine_started", "false"},
    {"IsEngineStarted", "", "engine_started", "false"},
    {"IsEngineStarted", "1\n", "engine_started", "false"},
    {"IsOnField", "1¶0", "is_on_field", "true"},
    {"VehicleName", "", "vehicle_name", ""},
    {"VehicleName", "Fendt¶Vario", "vehicle_name", "Fendt"},
    {"VehicleName", "Fendt\n", "vehicle_name", "Fendt\n"},
    {"VehicleName", " a  b ", "vehicle_name", " a  b "},
};

// Rows that expect the starting value show a failed conversion: gear "x" stays 4, and a maximum of
// 0 or -100 stays 2400. Flags have no failure: text other than "1" means false, so "1.0" turns the
// engine off. A value is cut at ¶, so gear "3¶7" gives 3. Numbers tolerate spaces and line breaks
// around them, while a name keeps both.
TEST(ApplyTelemetryMessage, ConvertsEachValueOrLeavesItsKey) {
    for (const ValueCase& c : VALUE_CASES) {
        State state;
        // Four keys are set by hand; rpm_max 2400 and the running engine are what a fresh State
        // already holds.
        state.speed.store(5.0);
        state.gear.store(4);
        state.is_on_field.store(true);
        state.vehicle_name.store("old");
        // Mass comes second so that a bad first value can be seen not to end the message.
        const HeaderFields names = header(state, std::string(c.field) + "§Mass");
        body(state, names, std::string(c.value) + "§9");
        EXPECT_EQ(read_key(state, c.key), c.expected) << c.field << " \"" << c.value << '"';
        EXPECT_EQ(state.mass.load(), 9.0) << "the value after a failed one is still applied";
    }
}

TEST(ApplyTelemetryMessage, PairsNamesAndValuesUpToTheShorterList) {
    State state;
    const HeaderFields names = header(state, "Speed§Unknown§Gear§Mass");
    // The unknown name still uses up its value, "whatever", so Gear gets 2. Three values for four
    // names leave Mass untouched.
    body(state, names, "3§whatever§2");
    EXPECT_EQ(state.speed.load(), 3.0);
    EXPECT_EQ(state.gear.load(), 2);
    EXPECT_EQ(state.mass.load(), 0.0) << "a name without a value leaves its key";

    // Six values for four names: Mass takes 6, and the 7 and 8 have no name to go to.
    body(state, names, "4§x§5§6§7§8");
    EXPECT_EQ(state.speed.load(), 4.0);
    EXPECT_EQ(state.mass.load(), 6.0);
}

TEST(ApplyTelemetryMessage, ALineBreakAfterTheLastHeaderNameMatchesNoField) {
    State state;
    // The name is kept as "Gear\n", which the exact lookup does not find, so the 2 sent for it is
    // dropped.
    const HeaderFields names = header(state, "Speed§Gear\n");
    body(state, names, "3§2");
    EXPECT_EQ(state.speed.load(), 3.0);
    EXPECT_EQ(state.gear.load(), 0);
}

TEST(ApplyTelemetryMessage, ARepeatedNameIsAppliedTwiceAndTheLaterValueStays) {
    State state;
    const HeaderFields names = header(state, "Speed§Speed§Speed");
    // Values apply from left to right: 3, then 4 over it, then "bad", which fails to convert and
    // leaves the 4.
    body(state, names, "3§4§bad");
    EXPECT_EQ(state.speed.load(), 4.0);
}

TEST(ApplyTelemetryMessage, ABodyBeforeAnyHeaderChangesNothing) {
    State state;
    EXPECT_EQ(apply_telemetry_message(state, "BODY§3", std::nullopt), std::nullopt);
    EXPECT_EQ(state.speed.load(), 0.0);
}

TEST(ApplyTelemetryMessage, TextOfNeitherKindChangesNothing) {
    // A marker is the upper-case word with § directly after it; each text here misses that in some
    // way. The names passed in come back unchanged, so stray text does not cost the caller its
    // header.
    for (const char* message :
         {"text before the first marker", "", "§", "body§3", "BODY3", "HEADERX§Speed", "BODY"}) {
        State state;
        EXPECT_EQ(apply_telemetry_message(state, message, Names{"Speed"}), Names{"Speed"})
            << message;
        EXPECT_EQ(state.speed.load(), 0.0) << message;
    }
}

}  // namespace
}  // namespace ffb
