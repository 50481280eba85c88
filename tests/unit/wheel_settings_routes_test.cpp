// The dashboard's routes of the wheel's own settings: GET and POST /wheel_settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dashboard/dashboard_handler.hpp"
#include "dashboard/settings_table.hpp"
#include "settings/settings_file.hpp"
#include "tests/support/dashboard_fixture.hpp"
#include "text/json_writer.hpp"

namespace ffb {
namespace {

const WheelIdentity G29{"G29", "030000006d0400004ec2000000000000"};

// Sends requests through the dashboard's handler with no force-feedback worker running. The tests
// play the worker's part themselves: they store the wheel state the routes read, and answer the
// tasks the routes leave.
class WheelSettingsRoutes : public testing::DashboardFixture {
  protected:
    // The name hides the base class's get, which takes a path, so that one has to be called by its
    // qualified name.
    Reply get() { return handle(DashboardFixture::get("/wheel_settings")); }
    Reply post(const std::string& body) { return handle(page_post("/wheel_settings", body)); }
    void use(const WheelIdentity& wheel) {
        // Publishes the wheel as in use and as the only one found; a second call replaces the
        // first wheel.
        status_.wheel_state.store({WheelStatus::in_use, wheel, {wheel}});
    }
};

TEST_F(WheelSettingsRoutes, WithoutAWheelTheStartValuesAreShownAndNothingCanBeSet) {
    Json start = json(get());
    // One point for each whole percent of force from 0 to 100. They are checked here and removed
    // so that the rest can be compared as one line, which also fixes the order of the members.
    EXPECT_EQ(start["response_curve"].size(), 101u);
    start.erase("response_curve");
    EXPECT_EQ(write_json_line(start),
              R"({"wheel": null, "min_force": 0, "max_force": 100, "curve": 100, )"
              R"("ffb_button": null, "tick_rate": 125, "kind": null, )"
              R"("measure": {"state": "idle", "min_force": null, )"
              R"("message": null}, "listening": false, "listen_seconds": 10.0})");
    // A wheel lost is no wheel in use.
    status_.wheel_state.store({WheelStatus::lost, G29, {}});
    // A refusal still carries the page's current values beside the error, and neither the file nor
    // the settings in memory gain an entry.
    const Reply refused = post(R"({"min_force": 12})");
    EXPECT_EQ(refused.status, 400u);
    EXPECT_EQ(json(refused)["error"], "Nenhum volante em uso");
    EXPECT_EQ(json(refused)["wheel"], nullptr);
    EXPECT_FALSE(saved());
    EXPECT_TRUE(settings().document().wheel_settings.empty());
}

TEST_F(WheelSettingsRoutes, TheWheelInUseTakesItsValuesAndSavesThem) {
    use(G29);
    Json reply = json(post(R"({"min_force": 12, "curve": 150})"));
    EXPECT_EQ(reply["wheel"], (Json{{"name", "G29"}, {"guid", G29.guid}}));
    EXPECT_EQ((std::vector<int>{reply["min_force"], reply["max_force"], reply["curve"]}),
              (std::vector<int>{12, 100, 150}));
    // The same change is looked for twice: in the settings now in force and, below, in those read
    // back from the file.
    EXPECT_EQ(in_force().wheel_settings.at(G29.guid).response,
              (WheelResponse{.min_force = 12, .curve = 150}));
    EXPECT_EQ(reloaded().wheel_settings.at(G29.guid).response.min_force, 12);

    // A cap of 10 under the floor of 12 set above is accepted: each value is checked against its
    // own limits, and response_force lets the cap win.
    reply = json(post(R"({"ffb_button": 4, "max_force": 10, "tick_rate": 500})"));
    EXPECT_EQ(reply["ffb_button"], 4);
    EXPECT_EQ(reply["max_force"], 10);
    EXPECT_EQ(reply["tick_rate"], 500);
    EXPECT_EQ(reloaded().wheel_settings.at(G29.guid).tick_rate, 500);
    EXPECT_EQ(reply["min_force"], 12);  // what the request left out stays
    EXPECT_EQ(json(get()), reply);
    // Null takes the button away, which is different from leaving the member out.
    EXPECT_EQ(json(post(R"({"ffb_button": null})"))["ffb_button"], nullptr);

    // Another wheel has its own values, from the start values.
    use({"T300", "030000004f04000066b6000000000000"});
    // Settings are kept by GUID, so the 12 stored for G29 does not show up here.
    EXPECT_EQ(json(get())["min_force"], 0);
    EXPECT_EQ(json(get())["wheel"]["name"], "T300");
}

// The plot's points are the force the wheel receives: worked values at 0, 50 and 100 %.
TEST_F(WheelSettingsRoutes, TheResponseCurveIsWhatTheWheelReceives) {
    use(G29);
    const auto points = [](const Json& reply) {
        const Json& curve = reply["response_curve"];
        return std::vector<double>{curve[0], curve[50], curve[100]};
    };
    EXPECT_EQ(points(json(get())), (std::vector<double>{0.0, 0.5, 1.0}));
    const Json shaped = json(post(R"({"min_force": 12, "max_force": 80, "curve": 200})"));
    // 0.12 + (0.80 - 0.12) x 0.5^2; at rest nothing.
    const std::vector<double> at = points(shaped);
    // Rest must be exactly zero, not merely close to it, or the floor would push a wheel that
    // should feel nothing.
    EXPECT_EQ(at[0], 0.0);
    EXPECT_NEAR(at[1], 0.29, 1e-12);
    EXPECT_NEAR(at[2], 0.80, 1e-12);
    const Json& curve = shaped["response_curve"];
    // The curve may stay level but never fall. The floor makes the first stretch the steepest: at
    // 1 % the force is already 0.12 + 0.68 x 0.01^2, about 0.12.
    for (std::size_t i = 1; i < curve.size(); ++i)
        EXPECT_LE(curve[i - 1].get<double>(), curve[i].get<double>()) << i;
}

TEST_F(WheelSettingsRoutes, AnythingMalformedOrOutOfRangeIsRefusedWholeAndChangesNothing) {
    use(G29);
    // A value other than the start value, so that a refusal which reset the settings would be
    // noticed as well as one which applied them.
    post(R"({"min_force": 5})");
    const std::size_t saves = saves_.size();
    // Several bodies stand just outside a limit, such as 31 for min_force, 9 for max_force and 256
    // for ffb_button. Others have the wrong type: 250.0 is refused for not being written as a
    // whole number, and null is refused for tick_rate although ffb_button and kind accept it.
    for (const char* body :
         {"{}", "[12]", "not json", R"({"other": 1})", R"({"min_force": 31})",
          R"({"min_force": -1})", R"({"max_force": 9})", R"({"max_force": 101})",
          R"({"curve": 49})", R"({"curve": 201})", R"({"min_force": 12.5})",
          R"({"min_force": "12"})", R"({"curve": true})", R"({"ffb_button": -1})",
          R"({"ffb_button": 256})", R"({"ffb_button": "1"})", R"({"tick_rate": 300})",
          R"({"tick_rate": 1000})", R"({"tick_rate": "250"})", R"({"tick_rate": 250.0})",
          R"({"tick_rate": null})", R"({"kind": "gear"})", R"({"kind": "Correia"})",
          R"({"kind": 1})", R"({"kind": "correia", "curve": 300})",
          // One good value does not carry a bad one.
          R"({"min_force": 20, "curve": 300})", R"({"max_force": 50, "ffb_button": 1.5})"}) {
        SCOPED_TRACE(body);
        const Reply reply = post(body);
        EXPECT_EQ(reply.status, 400u);
        EXPECT_FALSE(json(reply)["error"].get<std::string>().empty());
        EXPECT_EQ(json(reply)["min_force"], 5);
    }
    // No refused request may write the file, not even with the old values.
    EXPECT_EQ(saves_.size(), saves);
    EXPECT_EQ(settings().wheel_settings(G29.guid).response, WheelResponse{.min_force = 5});
}

// "Tipo de volante": each kind sets the four values it lists, and is kept, in the file too, so
// the page shows it again; the player's later changes start from there.
TEST_F(WheelSettingsRoutes, AKindSetsItsValuesAndIsKeptThroughLaterChanges) {
    use(G29);
    // Set before any kind is chosen, so the loop can show that a kind leaves the button alone.
    post(R"({"ffb_button": 3})");
    // The expected values come from the table the page is given, so the test follows the kinds as
    // they are defined and holds no numbers of its own.
    const Json& table = settings_table_payload()["wheel"];
    const auto row = std::find_if(table.begin(), table.end(),
                                  [](const Json& setting) { return setting["key"] == "kind"; });
    ASSERT_NE(row, table.end());
    const Json kinds = (*row)["choices"];
    ASSERT_EQ(kinds.size(), WHEEL_KINDS.size());
    for (const Json& kind : kinds) {
        SCOPED_TRACE(kind.dump());
        const Json reply = json(post(Json{{"kind", kind["key"]}}.dump()));
        for (const char* member : {"min_force", "max_force", "curve", "tick_rate"})
            EXPECT_EQ(reply[member], kind[member]) << member;
        EXPECT_EQ(reply["kind"], kind["key"]);
        EXPECT_EQ(reply["ffb_button"], 3) << "not the kind's";
        const WheelSettings kept = reloaded().wheel_settings.at(G29.guid);
        // The kind is a pointer that is null when none is chosen, and it is dereferenced next.
        ASSERT_NE(kept.kind, nullptr);
        EXPECT_EQ(kept.kind->key, kind["key"].get<std::string>());
        EXPECT_EQ(kept.response.max_force, kind["max_force"]);
        EXPECT_EQ(kept.tick_rate, kind["tick_rate"]);
    }

    // The last kind stays chosen while one value changes; the others stay the kind's.
    const Json& last = kinds.back();
    Json reply = json(post(R"({"min_force": 17})"));
    EXPECT_EQ(reply["min_force"], 17);
    EXPECT_EQ(reply["max_force"], last["max_force"]);
    EXPECT_EQ(reply["curve"], last["curve"]);
    EXPECT_EQ(reply["tick_rate"], last["tick_rate"]);
    EXPECT_EQ(reply["kind"], last["key"]);
    // Values given beside a kind refine its own.
    reply = json(post(Json{{"kind", kinds[0]["key"]}, {"curve", 70}}.dump()));
    EXPECT_EQ(reply["curve"], 70);
    EXPECT_EQ(reply["min_force"], kinds[0]["min_force"]);
    const std::vector<JournalEvent> events = monitor_.journal().events();
    // This entry comes from the loop's first pass, when no kind was set yet. The request just
    // above changed from the last kind, so it would not read "nenhum".
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const JournalEvent& event) {
        return event.text == "Tipo de volante nenhum \xE2\x86\x92 " +
                                 kinds[0]["label"].get<std::string>() + " (volante G29)";
    }));
    // Null forgets the kind and keeps the values.
    reply = json(post(R"({"kind": null})"));
    EXPECT_EQ(reply["kind"], nullptr);
    EXPECT_EQ(reply["curve"], 70);
    EXPECT_EQ(reloaded().wheel_settings.at(G29.guid).kind, nullptr);
}

TEST_F(WheelSettingsRoutes, MeasureAndButtonAreAskedOfTheWheelInUseAndShownAsTheyStand) {
    const auto post_to = [this](const char* path, const std::string& body) {
        return handle(page_post(path, body));
    };
    // Both requests need a wheel in use; refused ones leave nothing pending, as the idle state and
    // the false below show.
    EXPECT_EQ(post_to("/wheel_settings/measure", "{}").status, 400u);
    EXPECT_EQ(post_to("/wheel_settings/button", R"({"listen": true})").status, 400u);
    EXPECT_EQ(json(get())["measure"]["state"], "idle");
    EXPECT_EQ(json(get())["listening"], false);

    use(G29);
    // Only a JSON true starts listening: false, the number 1 and a missing member are all refused.
    for (const char* body : {"{}", "[]", R"({"listen": false})", R"({"listen": 1})"}) {
        const Reply refused = post_to("/wheel_settings/button", body);
        EXPECT_EQ(refused.status, 400u) << body;
        EXPECT_EQ(json(refused)["listening"], false) << body;
    }

    Json reply = json(post_to("/wheel_settings/button", R"({"listen": true})"));
    EXPECT_EQ(reply["listening"], true);
    reply = json(post_to("/wheel_settings/measure", "{}"));
    // The state is running as soon as the request is accepted, before the worker has taken it, and
    // that is what turns away the second request below.
    EXPECT_EQ(reply["measure"],
              (Json{{"state", "running"}, {"min_force", nullptr}, {"message", nullptr}}));
    const Reply again = post_to("/wheel_settings/measure", "{}");
    EXPECT_EQ(again.status, 400u);
    EXPECT_EQ(json(again)["error"], "Uma medicao ja esta em andamento");

    // The force-feedback worker's answers.
    WheelTasks& tasks = tasks_;
    // Each take returns true because a request is waiting; from here the test answers as the
    // worker would.
    EXPECT_TRUE(tasks.take_listen());
    EXPECT_TRUE(tasks.take_measure());
    tasks.end_listen();
    // A finished measurement shows its value with a null message, and a failed one shows its
    // message instead.
    tasks.report_measure({MeasureStage::done, 12, {}});
    EXPECT_EQ(json(get())["measure"],
              (Json{{"state", "done"}, {"min_force", 12}, {"message", nullptr}}));
    EXPECT_EQ(json(get())["listening"], false);
    tasks.report_measure({MeasureStage::failed, {}, "O volante nao se moveu"});
    EXPECT_EQ(json(get())["measure"]["message"], "O volante nao se moveu");
    // Only a running measurement blocks another; after a failure the request is accepted again.
    EXPECT_EQ(post_to("/wheel_settings/measure", "{}").status, 200u) << "a new one may start";
}

}  // namespace
}  // namespace ffb
