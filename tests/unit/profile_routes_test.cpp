// The dashboard's routes of the profiles: GET /profiles, POST /profiles/save and
// /profiles/delete, beside /config and /state, which keep their forms.

#include <gtest/gtest.h>

#include <vector>

#include "dashboard/dashboard_handler.hpp"
#include "settings/settings_file.hpp"
#include "tests/support/dashboard_fixture.hpp"
#include "text/json_writer.hpp"

namespace ffb {
namespace {

// These helpers hide the fixture's own request builder and pass the request straight to the
// handler. The qualified call to get is needed, as the plain name would find this one.
class ProfileRoutes : public testing::DashboardFixture {
  protected:
    Reply get(const std::string& target) { return handle(DashboardFixture::get(target)); }
    Reply post(const std::string& target, const std::string& body) {
        return handle(page_post(target, body));
    }
};

TEST_F(ProfileRoutes, GetProfilesWithoutAnyProfile) {
    const Reply reply = get("/profiles");
    // Compared as raw text, so the order of the members and the null for no active profile are
    // pinned too.
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, R"({"active": null, "vehicle": "", "profiles": [], "max_profiles": 500, )"
                          R"("max_name": 200})");
}

TEST_F(ProfileRoutes, SaveMakesTheProfileOfTheVehicleDrivenAndChangesThenLandInIt) {
    // Taken before any vehicle or profile exists, to compare the members with those of the later
    // replies.
    const std::string config_before = get("/config").body;
    const std::string state_before = get("/state").body;
    // The line break at the end is trimmed: the page's "Fendt 942" matches and the profile gets
    // the bare name.
    drive("Fendt 942\r\n");
    // No profile exists yet, so this 40 goes into the general values, and the save below copies it
    // into the new profile.
    ASSERT_EQ(post("/set_slider", R"({"key": "peso_pct", "value": 40})").status, 200u);

    const Reply saved = post("/profiles/save", R"({"vehicle": "Fendt 942"})");
    EXPECT_EQ(saved.status, 200u);
    Json payload = json(saved);
    EXPECT_EQ(payload["active"], "Fendt 942");
    EXPECT_EQ(payload["vehicle"], "Fendt 942");
    EXPECT_EQ(payload["error"], "");
    ASSERT_EQ(payload["profiles"].size(), 1u);
    EXPECT_EQ(payload["profiles"][0]["name"], "Fendt 942");
    EXPECT_EQ(payload["profiles"][0]["values"], setting_values_json(in_force()));
    // One save for the slider and one for the new profile.
    ASSERT_EQ(saves_.size(), 2u);
    EXPECT_EQ(saves_.back()["profiles"]["Fendt 942"]["peso_pct"], 40);

    // The page's weight now goes into the profile; /config shows the values in force.
    const Reply slider = post("/set_slider", R"({"key": "peso_pct", "value": 80})");
    EXPECT_EQ(json(slider)["peso_pct"], 80);
    EXPECT_EQ(saves_.back()["peso_pct"], 40);
    EXPECT_EQ(saves_.back()["profiles"]["Fendt 942"]["peso_pct"], 80);
    EXPECT_EQ(json(get("/profiles"))["profiles"][0]["values"]["peso_pct"], 80);

    // /config and /state keep their exact forms: the same members in the same order.
    const auto members = [](const std::string& body) {
        std::vector<std::string> names;
        const Json parsed = Json::parse(body);
        for (const auto& [name, value] : parsed.items())
            names.push_back(name);
        return names;
    };
    EXPECT_EQ(members(get("/config").body), members(config_before));
    EXPECT_EQ(members(get("/state").body), members(state_before));

    // A vehicle without a profile brings back the general values: 40, untouched by the 80 set in
    // the profile.
    drive("Valtra T254");
    EXPECT_EQ(json(get("/config"))["peso_pct"], 40);
    EXPECT_EQ(json(get("/profiles"))["active"], nullptr);
}

// A refusal carries the list of profiles beside its error, here an empty one.
TEST_F(ProfileRoutes, RefusalsAnswer400WithTheReasonAndChangeNothing) {
    struct Case {
        const char* name;
        const char* path;
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"no vehicle", "/profiles/save", "{}",
         "Nenhum veiculo na telemetria: entre em um veiculo no jogo para salvar o perfil"},
        {"another vehicle than the page showed", "/profiles/save", R"({"vehicle": "Valtra"})",
         "O veiculo mudou: confira os valores e salve de novo"},
        {"delete without a name", "/profiles/delete", "{}", "Pedido sem o nome do perfil"},
        {"delete with a name that is not a text", "/profiles/delete", R"({"name": 5})",
         "Pedido sem o nome do perfil"},
        {"delete an unknown profile", "/profiles/delete", R"({"name": "Valtra"})",
         "Perfil nao encontrado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name stands for no vehicle; the other cases need one driven, or the save would
        // be refused for that reason first.
        drive(std::string(c.name) == "no vehicle" ? "" : "Fendt 942");
        const Reply reply = post(c.path, c.body);
        EXPECT_EQ(reply.status, 400u);
        const Json payload = json(reply);
        EXPECT_EQ(payload["error"], c.error);
        EXPECT_EQ(payload["profiles"], Json::array());
        // The saves add up over the loop, so a write in one case also fails the cases after it.
        EXPECT_TRUE(saves_.empty());
    }
}

TEST_F(ProfileRoutes, TheFiveHundredAndFirstAndTooLongANameAreRefused) {
    Json profiles = Json::object();
    // Fills the store exactly to the limit, "Trator 0" to "Trator 499", so that the next new name
    // is one too many.
    for (std::size_t i = 0; i < MAX_PROFILES; ++i)
        profiles["Trator " + std::to_string(i)] = Json::object();
    start_with(Json::object({{"profiles", profiles}}).dump());
    drive("Valtra T254");
    // An empty object names no vehicle, so there is nothing to compare with the one driven and the
    // save is for "Valtra T254".
    Reply reply = post("/profiles/save", "{}");
    EXPECT_EQ(reply.status, 400u);
    EXPECT_EQ(json(reply)["error"],
              "Limite de 500 perfis atingido: apague um perfil para salvar outro");
    EXPECT_EQ(json(reply)["profiles"].size(), 500u);

    // Deleting one makes room.
    EXPECT_EQ(post("/profiles/delete", R"({"name": "Trator 7"})").status, 200u);
    EXPECT_EQ(post("/profiles/save", "{}").status, 200u);
    EXPECT_EQ(json(get("/profiles"))["active"], "Valtra T254");
    // The deletion and the second save; the refused one wrote nothing.
    EXPECT_EQ(saves_.size(), 2u);

    // One character over the limit of 200. The list is full again by now (500 - 1 + 1), so the
    // answer also shows that the length is checked before the count.
    drive(std::string(201, 'x'));
    reply = post("/profiles/save", "{}");
    EXPECT_EQ(reply.status, 400u);
    EXPECT_EQ(json(reply)["error"], "Nome do veiculo longo demais: mais de 200 caracteres");
}

TEST_F(ProfileRoutes, DeleteTheProfileInForceGoesBackToTheGeneralValues) {
    start_with(R"({"peso_pct": 30, "profiles": {"Fendt 942": {"peso_pct": 80}}})");
    drive("Fendt 942");
    EXPECT_EQ(json(get("/config"))["peso_pct"], 80);
    const Reply reply = post("/profiles/delete", R"({"name": "Fendt 942"})");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(json(reply)["active"], nullptr);
    EXPECT_EQ(json(reply)["profiles"], Json::array());
    EXPECT_EQ(json(get("/config"))["peso_pct"], 30);
    ASSERT_EQ(saves_.size(), 1u);
    // With the last profile gone the member is left out altogether, not written as an empty
    // object.
    EXPECT_FALSE(saves_.back().contains("profiles"));
    // Counts the top-level members of the saved document, so a setting added there changes this
    // number.
    EXPECT_EQ(saves_.back().size(), 18u);
}

TEST_F(ProfileRoutes, TheSameHostAndOriginRulesAndOnlyTheExactPaths) {
    drive("Fendt 942");
    // Built by hand, since these requests need a host and an origin of their own choosing.
    Request foreign;
    foreign.method = "POST";
    foreign.target = "/profiles/save";
    foreign.host = "127.0.0.1:8787";
    foreign.origin = "http://evil.example";
    EXPECT_EQ(handler().handle(foreign).status, 403u);
    // Without an origin, the foreign host alone must bring the second 403.
    foreign.origin.reset();
    foreign.host = "evil.example:8787";
    EXPECT_EQ(handler().handle(foreign).status, 403u);
    // Reading is held to the host rule as well, not just the requests that change something.
    Request rebinding;
    rebinding.method = "GET";
    rebinding.target = "/profiles";
    rebinding.host = "evil.example:8787";
    EXPECT_EQ(handler().handle(rebinding).status, 403u);
    EXPECT_TRUE(saves_.empty());

    // The query is part of the comparison: a GET that matches no route exactly gets the page
    // itself, while such a POST gets 404.
    EXPECT_EQ(get("/profiles?x=1").body, page_.bytes);
    EXPECT_EQ(get("/profiles/").body, page_.bytes);
    EXPECT_EQ(post("/profiles/save?x=1", "{}").status, 404u);
    EXPECT_EQ(post("/profiles", "{}").status, 404u);
    EXPECT_TRUE(saves_.empty());
}

}  // namespace
}  // namespace ffb
