// The table of settings the page builds its controls from, held against what the program does:
// each row's start value is what a fresh program reports, each range is the one the program
// keeps a value to, and every setting the page can change has exactly one row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard/settings_table.hpp"
#include "tests/support/dashboard_fixture.hpp"
#include "text/json_writer.hpp"

namespace ffb {
namespace {

class SettingsTable : public testing::DashboardFixture {
  protected:
    SettingsTable() { status_.wheel_state.store({WheelStatus::in_use, G29, {G29}}); }

    const Json& table() { return settings_table_payload(); }
    static std::vector<std::string> keys(const Json& rows) {
        std::vector<std::string> names;
        for (const Json& row : rows)
            names.push_back(row["key"].get<std::string>());
        return names;
    }
    Json set_slider(const std::string& key, int value) {
        return json(
            handle(post("/set_slider", write_json_line(Json{{"key", key}, {"value", value}}))));
    }
    Reply set_wheel(const std::string& key, const Json& value) {
        return handle(post("/wheel_settings", write_json_line(Json{{key, value}})));
    }

    const WheelIdentity G29{"G29", "030000006d0400004ec2000000000000"};
};

TEST_F(SettingsTable, IsServedWholeFromMemory) {
    const Request request = get("/settings_table");
    EXPECT_FALSE(handler().waits_on_files(request));
    EXPECT_EQ(json(handle(request)), table());
    std::vector<std::string> blocks;
    for (const auto& item : table().items())
        blocks.push_back(item.key());
    EXPECT_EQ(blocks, (std::vector<std::string>{"switches", "sliders", "events", "wheel"}));
}

// Every caption and hint is the player's, in Portuguese without accents like every text of the
// program: plain ASCII, nothing left empty.
TEST_F(SettingsTable, EveryRowHasACaptionAndAHintInPlainText) {
    for (const auto& [block, rows] : table().items()) {
        for (const Json& row : rows) {
            SCOPED_TRACE(row["key"].get<std::string>());
            for (const char* text : {"label", "hint"}) {
                const std::string value = row[text].get<std::string>();
                EXPECT_FALSE(value.empty()) << text;
                for (const unsigned char c : value)
                    EXPECT_TRUE(c >= 0x20 && c < 0x7f) << text << ": " << value;
            }
        }
    }
}

TEST_F(SettingsTable, TheSwitchesAreThoseOfTheConfigPayloadWithTheirStartValues) {
    const Json config = json(handle(get("/config")));
    std::vector<std::string> toggles;
    for (const auto& item : config["toggles"].items())
        toggles.push_back(item.key());
    EXPECT_EQ(keys(table()["switches"]), toggles);
    for (const Json& row : table()["switches"]) {
        SCOPED_TRACE(row["key"].get<std::string>());
        EXPECT_EQ(row["kind"], "switch");
        EXPECT_EQ(row["start"], config["toggles"][row["key"].get<std::string>()]);
        EXPECT_EQ(row["label"], config["toggle_labels"][row["key"].get<std::string>()]);
    }
}

// A slider's start value is the program's, and its range is the one /set_slider keeps to.
TEST_F(SettingsTable, EachSliderStartsWhereTheProgramDoesAndIsHeldToItsRange) {
    const Json start = json(handle(get("/config")));
    std::vector<std::string> sliders = keys(table()["sliders"]);
    EXPECT_EQ(sliders, (std::vector<std::string>{"peso_pct", "retorno_pct"}));
    for (const auto& [block, rows] :
         {std::pair{"sliders", table()["sliders"]}, std::pair{"events", table()["events"]}}) {
        for (const Json& row : rows) {
            const std::string key = row["key"].get<std::string>();
            SCOPED_TRACE(key);
            const auto value = [&](const Json& config) {
                return std::string(block) == "events" ? config["event_intensities"][key]
                                                      : config[key];
            };
            EXPECT_EQ(row["kind"], "slider");
            EXPECT_EQ(row["unit"], "%");
            EXPECT_EQ(row["start"], value(start));
            EXPECT_EQ(value(set_slider(key, row["max"].get<int>() + 1)), row["max"]);
            EXPECT_EQ(value(set_slider(key, row["min"].get<int>() - 1)), row["min"]);
        }
    }
    EXPECT_EQ(table()["events"].size(), start["event_intensities"].size());
}

// The wheel's rows: every member POST /wheel_settings takes, each start value the one a wheel
// without settings reports, each range or choice exactly what the route accepts.
TEST_F(SettingsTable, TheWheelsRowsAreWhatItsRouteTakesFromTheirStartValues) {
    const Json start = json(handle(get("/wheel_settings")));
    EXPECT_EQ(keys(table()["wheel"]),
              (std::vector<std::string>{"min_force", "max_force", "curve", "tick_rate",
                                        "ffb_button", "kind"}));
    for (const Json& row : table()["wheel"]) {
        const std::string key = row["key"].get<std::string>();
        SCOPED_TRACE(key);
        EXPECT_EQ(row["start"], start[key]);
        if (row["kind"] == "slider") {
            const int min = row["min"].get<int>();
            const int max = row["max"].get<int>();
            EXPECT_EQ(set_wheel(key, min - 1).status, 400u);
            EXPECT_EQ(set_wheel(key, max + 1).status, 400u);
            EXPECT_EQ(set_wheel(key, max).status, 200u);
            EXPECT_EQ(set_wheel(key, min).status, 200u);
        } else if (row["kind"] == "choice") {
            EXPECT_EQ(row["choices"], Json::parse("[125, 250, 500]"));
            for (const Json& choice : row["choices"])
                EXPECT_EQ(set_wheel(key, choice).status, 200u);
            EXPECT_EQ(set_wheel(key, 200).status, 400u);
        } else if (row["kind"] == "preset") {
            ASSERT_FALSE(row["choices"].empty());
            for (const Json& choice : row["choices"])
                EXPECT_EQ(set_wheel(key, choice["key"]).status, 200u) << choice;
            EXPECT_EQ(set_wheel(key, row["choices"][0]["label"]).status, 400u);
        } else {
            EXPECT_EQ(row["kind"], "button");
        }
    }
}

}  // namespace
}  // namespace ffb
