#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "telemetry/telemetry_intake.hpp"
#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"

namespace ffb {
namespace {

// Every key the stream writes, as text, so that two records compare key by key.
std::vector<std::string> stream_keys(State& state) {
    std::vector<std::string> keys;
    for (const TelemetrySetter& setter : TELEMETRY_SETTERS) {
        with_live_cell(state, *setter.key, [&](auto& cell) {
            keys.push_back(std::string(setter.field) + "=" + ::testing::PrintToString(cell.load()));
        });
    }
    return keys;
}

// The record after whole messages only, applied as they are cut: what the program stored before
// values took effect at their §.
std::vector<std::string> stored_at_whole_messages(std::string_view bytes) {
    State state;
    TelemetryStream stream;
    HeaderFields header;
    for (const std::string& message : stream.receive(bytes))
        header = apply_telemetry_message(state, message, std::move(header));
    return stream_keys(state);
}

// A stream and, in order, the values it stores: each once every byte up to the end of `after`
// has arrived (the § that ends the value, or the marker that ends the body's last value).
struct Stored {
    std::string after;
    std::vector<std::pair<std::string_view, std::string>> values;  // field, text as sent
};
struct Case {
    const char* name;
    std::string bytes;
    std::vector<Stored> stored;
};

const std::string H = "HEADER§Speed§Gear§VehicleName";

const Case CASES[] = {
    {"two bodies, a text with a character of three bytes and sub-values",
     H + "BODY§12.5¶9§3§São¶xBODY§7§4§Valtra\nHEADER§",
     {{H + "BODY§12.5¶9§", {{"Speed", "12.5"}}},
      {H + "BODY§12.5¶9§3§", {{"Gear", "3"}}},
      {H + "BODY§12.5¶9§3§São¶xBODY§", {{"VehicleName", "São"}}},
      {H + "BODY§12.5¶9§3§São¶xBODY§7§", {{"Speed", "7"}}},
      {H + "BODY§12.5¶9§3§São¶xBODY§7§4§", {{"Gear", "4"}}},
      {H + "BODY§12.5¶9§3§São¶xBODY§7§4§Valtra\nHEADER§", {{"VehicleName", "Valtra\n"}}}}},
    {"a value that ends where a marker begins, and an empty body",
     H + "BODY§1§2BODY§BODY§",
     {{H + "BODY§1§", {{"Speed", "1"}}},
      {H + "BODY§1§2BODY§", {{"Gear", "2"}}},
      {H + "BODY§1§2BODY§BODY§", {{"Speed", ""}}}}},
    {"unknown and repeated names, more values than names, a value that does not convert",
     "HEADER§Speed§Nope§GearBODY§x§1§2§3§Speed§Gear§SpeedBODY§4§5§oops§6§7§8§9BODY§",
     {{"HEADER§Speed§Nope§GearBODY§x§", {{"Speed", "x"}}},
      {"HEADER§Speed§Nope§GearBODY§x§1§2§", {{"Gear", "2"}}},
      {"HEADER§Speed§Nope§GearBODY§x§1§2§3§Speed§Gear§SpeedBODY§4§", {{"Speed", "4"}}},
      {"HEADER§Speed§Nope§GearBODY§x§1§2§3§Speed§Gear§SpeedBODY§4§5§oops§", {{"Speed", "oops"}}},
      {"HEADER§Speed§Nope§GearBODY§x§1§2§3§Speed§Gear§SpeedBODY§4§5§oops§6§7§8§9BODY§", {}}}},
    {"text before the first marker, a body before any header, a header still arriving",
     "junk§1§BODY§5§6§HEADER§Gear§SpeedBODY§2§3BODY§",
     {{"junk§1§BODY§5§6§HEADER§Gear§SpeedBODY§2§", {{"Gear", "2"}}},
      {"junk§1§BODY§5§6§HEADER§Gear§SpeedBODY§2§3BODY§", {{"Speed", "3"}}}}},
};

// What the case has stored once `arrived` bytes of it are in.
std::vector<std::string> expected_after(const Case& c, std::size_t arrived) {
    State state;
    for (const Stored& step : c.stored) {
        if (step.after.size() > arrived)
            break;
        for (const auto& [field, text] : step.values)
            find_telemetry_setter(field)->set(state, text);
    }
    return stream_keys(state);
}

TEST(TelemetryIntake, StoresEachValueOnceItsSeparatorArrivesWhereverTheReadsFall) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        for (const Stored& step : c.stored)
            ASSERT_TRUE(c.bytes.starts_with(step.after)) << step.after;
        // Whole, the stream ends at a marker: the record is what whole messages gave.
        const std::vector<std::string> final_keys = expected_after(c, c.bytes.size());
        EXPECT_EQ(final_keys, stored_at_whole_messages(c.bytes));

        // One byte a read, through every § and marker: after each read, exactly the values whose
        // end has arrived.
        {
            State state;
            TelemetryIntake intake;
            for (std::size_t at = 0; at < c.bytes.size(); ++at) {
                intake.receive(state, std::string_view(c.bytes).substr(at, 1));
                ASSERT_EQ(stream_keys(state), expected_after(c, at + 1)) << "byte " << at;
            }
        }
        // Two reads split at every byte: the first read's values all stored when it ends.
        for (std::size_t at = 0; at <= c.bytes.size(); ++at) {
            SCOPED_TRACE(at);
            State state;
            TelemetryIntake intake;
            intake.receive(state, std::string_view(c.bytes).substr(0, at));
            EXPECT_EQ(stream_keys(state), expected_after(c, at));
            intake.receive(state, std::string_view(c.bytes).substr(at));
            EXPECT_EQ(stream_keys(state), final_keys);
        }
    }
}

TEST(TelemetryIntake, CountsBodiesAndValuesAsTheyArrive) {
    State state;
    TelemetryIntake intake;
    const struct {
        std::string bytes;
        std::uint64_t bodies;
        std::uint64_t values;
    } reads[] = {
        {H, 0, 0},
        {"BODY§1§", 0, 1},
        {"2", 0, 0},
        {"§Fendt", 0, 1},
        {"BODY§", 1, 1},
        {"3§4§aBODY§5§6§bBODY§7", 2, 6},
        {"BODY§§§BODY", 1, 3},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.bytes);
        const IntakeRead got = intake.receive(state, read.bytes);
        EXPECT_EQ(got.bodies, read.bodies);
        EXPECT_EQ(got.values, read.values);
        EXPECT_FALSE(got.dropped);
    }
}

// The vehicle in the first body arrives already running, in gear: each read's share of that body
// is written as a new start (the epoch moves on, done), the bodies after it as changes.
TEST(TelemetryIntake, TheFirstBodyOfAConnectionIsWrittenAsANewStart) {
    State state;
    TelemetryIntake intake;
    const struct {
        std::string bytes;
        bool new_start;
    } reads[] = {
        {H + "BODY§1§", true},
        {"2§", true},
        {"FendtBODY§3§", true},
        {"4§BODY§", false},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.bytes);
        const std::uint64_t before = state.connection_epoch.open_read();
        intake.receive(state, read.bytes);
        const std::uint64_t after = state.connection_epoch.open_read();
        EXPECT_FALSE(ConnectionEpoch::is_writing(after));
        EXPECT_EQ(after != before, read.new_start);
    }
    EXPECT_EQ(state.speed.load(), 3.0);
    EXPECT_EQ(state.gear.load(), 4);
}

TEST(TelemetryIntake, AMessageDroppedAtTheBoundKeepsWhatItStoredAndTheNextBodyIsWhole) {
    State state;
    TelemetryIntake intake;
    intake.receive(state, H + "BODY§1§2§");
    EXPECT_TRUE(intake.receive(state, std::string(TELEMETRY_BUFFER_LIMIT, 'x')).dropped);
    EXPECT_EQ(state.speed.load(), 1.0);
    EXPECT_EQ(state.gear.load(), 2);
    // The rest of the dropped body is text before a marker; the next body is whole.
    const IntakeRead read = intake.receive(state, "y§9§BODY§5§6§V");
    EXPECT_FALSE(read.dropped);
    EXPECT_EQ(read.values, 2u);
    EXPECT_EQ(state.speed.load(), 5.0);
    EXPECT_EQ(state.gear.load(), 6);
    EXPECT_EQ(state.vehicle_name.load(), "");
}

}  // namespace
}  // namespace ffb
