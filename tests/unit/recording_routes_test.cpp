// The dashboard's routes of the recordings: GET /recordings, POST /recordings/start, /stop,
// /play, /delete and /rename.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "telemetry/recording_format.hpp"
#include "telemetry/recordings.hpp"
#include "tests/support/dashboard_fixture.hpp"
#include "tests/support/stepping_clock.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

// The fixture hands one Recordings to the dashboard handler of the base class, so each request
// acts on files in a temporary folder and the tests check both the reply and the disk. The clock,
// state, monitor and request builders come from DashboardFixture.
class RecordingRoutes : public testing::DashboardFixture {
  protected:
    RecordingRoutes() { offer_recordings(recordings_held_); }

    // Hides the base's get, which only builds a Request, and sends that request through handle. A
    // test that has to alter the request first calls DashboardFixture::get by its full name.
    Reply get(const std::string& target) { return handle(DashboardFixture::get(target)); }
    Reply post(const std::string& target, const std::string& body) {
        return handle(page_post(target, body));
    }
    // A recording of 2.5 s in the folder; its path.
    std::filesystem::path plant_recording(const std::string& name) {
        // Does nothing when the folder is already there, so a test may plant several recordings.
        std::filesystem::create_directories(temp_ / "gravacoes");
        // The first argument of a record is its time in microseconds from the start: 2'500'000 is
        // the 2.5 s that the listing must report, taken from the last record.
        return temp_.write("gravacoes/" + name, recording_header() + recording_record(0, "a") +
                                                    recording_record(2'500'000, "b"));
    }

    testing::TempFolder temp_;
    testing::SteppingClock player_clock_;
    // Declared last because its initializer uses temp_ and player_clock_. Members are destroyed in
    // reverse order, so it also goes before the folder and the clock it was given.
    Recordings recordings_held_{temp_ / "gravacoes", state_, settings(), monitor_, player_clock_};
};

TEST_F(RecordingRoutes, GetListsTheRecordingsWithTheirLengthAndSize) {
    // Compared as text rather than parsed, so the order of the keys and the spacing count too.
    EXPECT_EQ(get("/recordings").body,
              R"({"recording": false, "waiting": false, "playing": null, "position": null, )"
              R"("items": [], "max_recordings": 50})");
    const std::filesystem::path file = plant_recording("2026-12-15_18-30-05.ffbrec");
    // Lies in the same folder but is no recording, so the single item expected below shows that
    // the listing filters what it finds.
    temp_.write("gravacoes/notes.txt", "not a recording");
    const Json payload = json(get("/recordings"));
    ASSERT_EQ(payload["items"].size(), 1u);
    EXPECT_EQ(payload["items"][0]["name"], "2026-12-15_18-30-05.ffbrec");
    EXPECT_EQ(payload["items"][0]["seconds"], 2.5);
    EXPECT_EQ(payload["items"][0]["bytes"], std::filesystem::file_size(file));
}

// The recording being written grows at every write, and each listing read and parsed it whole
// again: it now gives its own length and size, what still waits to be written included, and
// once finished it is read from the file, with the same figures.
TEST_F(RecordingRoutes, TheRecordingInProgressReportsItsOwnLengthAndSize) {
    ASSERT_EQ(post("/recordings/start", "").status, 200u);
    // The test feeds the recorder directly, in place of a game connection, so it decides the time
    // of every read.
    TelemetryRecorder& recorder = *recordings_held_.sink().recorder;
    const auto nothing_in_force = [] { return std::string(); };
    // Records count their time from the opening of the connection, so a read at opened + 0.25
    // becomes a record at 250'000.
    const double opened = clock_.now();
    recorder.connection_opened(opened);
    // Within the first second: nothing of these reads is in the file yet.
    recorder.read(opened + 0.25, "HEADER\xC2\xA7Speed", nothing_in_force);
    // The literal is split because a hex escape takes every hex digit that follows it: joined,
    // \xA7 and 1 would be read as the single escape \xA71.
    recorder.read(opened + 0.5,
                  "BODY\xC2\xA7"
                  "1",
                  nothing_in_force);
    // Built with the functions of the format itself, so the expected size is one header plus the
    // two records, whatever their layout takes.
    const std::size_t bytes =
        (recording_header() + recording_record(250'000, "HEADER\xC2\xA7Speed") +
         recording_record(500'000,
                          "BODY\xC2\xA7"
                          "1"))
            .size();
    // The first pass asks while the recording is open and the second after the connection closed.
    // The closing alone ends the recording, with no request to stop, and both passes must find the
    // same length and size.
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished);
        if (finished)
            recorder.connection_closed();
        const Json payload = json(get("/recordings"));
        EXPECT_EQ(payload["recording"], !finished);
        ASSERT_EQ(payload["items"].size(), 1u);
        // The last read came 0.5 s after the opening, so the length runs up to that record and not
        // up to the moment of the request.
        EXPECT_EQ(payload["items"][0]["seconds"], 0.5);
        EXPECT_EQ(payload["items"][0]["bytes"], bytes);
    }
}

TEST_F(RecordingRoutes, StartAndStopAnswerWithTheListAndRefuseWithAMessage) {
    Reply reply = post("/recordings/start", "");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(json(reply)["recording"], true);
    // No connection has been opened, so the recording is on but still waits for data.
    EXPECT_EQ(json(reply)["waiting"], true);
    EXPECT_EQ(json(reply)["error"], "");

    reply = post("/recordings/start", "");
    EXPECT_EQ(reply.status, 400u);
    EXPECT_EQ(json(reply)["error"], "A gravacao ja esta em andamento");

    EXPECT_EQ(post("/recordings/stop", "").status, 200u);
    reply = post("/recordings/stop", "");
    EXPECT_EQ(reply.status, 400u);
    // A refused request still carries the state of the recordings beside its message, as an
    // accepted one does.
    EXPECT_EQ(json(reply)["recording"], false);
    EXPECT_EQ(json(reply)["error"], "Nenhuma gravacao em andamento");
}

// Only a name that the folder lists is ever acted on: nothing outside the folder, nor anything
// in it that is not a recording, is read or deleted.
TEST_F(RecordingRoutes, ANameMustBeOneTheFolderLists) {
    const std::filesystem::path listed = plant_recording("2026-12-15_18-30-05.ffbrec");
    // Its name has the form of a recording and only its place is wrong, so a check of the name's
    // form alone would not be enough to refuse the paths that lead to it.
    const std::filesystem::path outside = temp_.write("2026-12-15_18-30-06.ffbrec", "ffbrec 1\n");
    temp_.write("gravacoes/config.json", "{}");
    for (const std::string& path :
         {std::string("/recordings/play"), std::string("/recordings/delete")}) {
        // In order: a climb out of the folder, a present file of another kind, a well-formed name
        // that is absent, the listed file behind its folder's name and then with a trailing slash,
        // an absolute path, an empty name, a number, no name at all, and a body that is no object.
        // generic_string writes forward slashes, so the path needs no escaping inside the JSON.
        for (const std::string& body : std::vector<std::string>{
                 R"({"name": "../2026-12-15_18-30-06.ffbrec"})", R"({"name": "config.json"})",
                 R"({"name": "2026-12-15_18-30-07.ffbrec"})",
                 R"({"name": "gravacoes/2026-12-15_18-30-05.ffbrec"})",
                 R"({"name": "2026-12-15_18-30-05.ffbrec/"})",
                 R"({"name": ")" + outside.generic_string() + R"("})", R"({"name": ""})",
                 R"({"name": 5})", R"({})", R"([1])"}) {
            SCOPED_TRACE(path + " " + body);
            const Reply reply = post(path, body);
            EXPECT_EQ(reply.status, 400u);
            EXPECT_NE(json(reply)["error"], "");
        }
    }
    // Looked at after all twenty refused requests, ten bodies for each of two routes: none of them
    // may have removed a file or left a playback running.
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(temp_ / "gravacoes" / "config.json"));
    EXPECT_EQ(json(get("/recordings"))["playing"], nullptr);

    // The exact listed name is accepted, so the refusals above come from the names and not from
    // the route.
    const Reply deleted = post("/recordings/delete", R"({"name": "2026-12-15_18-30-05.ffbrec"})");
    EXPECT_EQ(deleted.status, 200u);
    EXPECT_EQ(json(deleted)["items"], Json::array());
    EXPECT_FALSE(std::filesystem::exists(listed));
}

TEST_F(RecordingRoutes, PlayShowsTheRecordingAndItsPositionUntilStopped) {
    // Long enough to be playing while the test looks.
    std::filesystem::create_directories(temp_ / "gravacoes");
    // The second record lies 3'600'000'000 microseconds, or one hour, after the first, so the
    // playback cannot reach its end during the test.
    temp_.write(
        "gravacoes/2026-12-15_18-30-05.ffbrec",
        recording_header() + recording_record(0, "a") + recording_record(3'600'000'000, "b"));
    Reply reply = post("/recordings/play", R"({"name": "2026-12-15_18-30-05.ffbrec"})");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(json(reply)["playing"], "2026-12-15_18-30-05.ffbrec");
    EXPECT_TRUE(json(reply)["position"].is_number());
    EXPECT_EQ(post("/recordings/delete", R"({"name": "2026-12-15_18-30-05.ffbrec"})").status, 400u)
        << "not while it plays";
    EXPECT_EQ(post("/recordings/rename", R"({"name": "2026-12-15_18-30-05.ffbrec", "title": "x"})")
                  .status,
              400u)
        << "not while it plays";
    // The header tells a playback from a game.
    EXPECT_EQ(json(get("/connection"))["playback"], true);

    reply = post("/recordings/stop", "");
    EXPECT_EQ(reply.status, 200u);
    // The reply to the stop does not promise that the playback has already ended, so the test asks
    // again every millisecond. The limit of 5000 turns makes a playback that never ends fail the
    // check below instead of hanging the test.
    for (int i = 0; i < 5000 && !json(get("/recordings"))["playing"].is_null(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(json(get("/recordings"))["playing"], nullptr);
    EXPECT_EQ(json(get("/connection"))["playback"], false);
}

// The vehicle is the one the recorded stream named first; a recording without one lists as
// before.
TEST_F(RecordingRoutes, EachRecordingShowsTheVehicleItWasMadeWith) {
    std::filesystem::create_directories(temp_ / "gravacoes");
    // VehicleName is the second column, so the first message gives 3 for Speed and then starts the
    // name. The pieces "Fendt 9" and "42" join across the records, and the next BODY ends the
    // value: "Fendt 942". The later "John Deere" must not replace it.
    temp_.write("gravacoes/2026-12-15_18-30-05.ffbrec",
                recording_header() +
                    recording_record(0,
                                     "HEADER\xC2\xA7Speed\xC2\xA7VehicleName"
                                     "BODY\xC2\xA7"
                                     "3\xC2\xA7") +
                    // The name cut between two reads, and a second vehicle later.
                    recording_record(100'000, "Fendt 9") +
                    recording_record(200'000,
                                     "42BODY\xC2\xA7"
                                     "4\xC2\xA7John Deere\xC2\xA7"
                                     "BODY\xC2\xA7"));
    plant_recording("2026-12-15_18-30-06.ffbrec");
    const Json items = json(get("/recordings"))["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["vehicle"], "Fendt 942");
    // The start comes from the digits of the file name read as UTC: 20'802 days of 86'400 s, plus
    // 66'605 s for 18:30:05, make 1'797'359'405.
    EXPECT_EQ(items[0]["started"], 1'797'359'405.0);
    EXPECT_EQ(items[1]["vehicle"], "");
    EXPECT_EQ(items[1]["seconds"], 2.5);
}

TEST_F(RecordingRoutes, ARecordingIsRenamedOnlyToAFreePlainTitle) {
    plant_recording("2026-12-15_18-30-05.ffbrec");
    plant_recording("2026-12-15_18-30-06.ffbrec");
    // Json writes the body, so a title holding a backslash arrives escaped and reaches the route
    // as the test wrote it.
    const auto rename = [this](const std::string& name, const std::string& title) {
        return post("/recordings/rename", Json::object({{"name", name}, {"title", title}}).dump());
    };
    // The spaces around the title are dropped, and the rest goes between the time stamp and the
    // extension. The stamp stays in front, so the start time below is unchanged.
    Reply reply = rename("2026-12-15_18-30-05.ffbrec", "  Colheita de soja  ");
    ASSERT_EQ(reply.status, 200u) << reply.body;
    EXPECT_EQ(json(reply)["items"][0]["name"], "2026-12-15_18-30-05 Colheita de soja.ffbrec");
    EXPECT_EQ(json(reply)["items"][0]["title"], "Colheita de soja");
    EXPECT_EQ(json(reply)["items"][0]["started"], 1'797'359'405.0);
    EXPECT_EQ(json(reply)["items"][0]["seconds"], 2.5);
    EXPECT_TRUE(std::filesystem::exists(temp_ / "gravacoes" /
                                        "2026-12-15_18-30-05 Colheita de soja.ffbrec"));

    // The first title belongs to the other recording in different case. The two file names would
    // still differ by their time stamps, so the clash is judged on the title alone, ignoring case.
    // The others hold a slash, a backslash, a colon or a letter outside ASCII, or are one
    // character above MAX_RECORDING_TITLE.
    const struct {
        std::string title;
        std::string error;
    } refused[] = {
        {"colheita DE SOJA", "Ja existe uma gravacao com esse nome"},
        {"../config", "Nome invalido"},
        {"a/b", "Nome invalido"},
        {"a\\b", "Nome invalido"},
        {"C:x", "Nome invalido"},
        {"colhe\xc3\xa7"
         "a",
         "Nome invalido"},
        {std::string(MAX_RECORDING_TITLE + 1, 'a'), "Nome invalido"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.title);
        reply = rename("2026-12-15_18-30-06.ffbrec", c.title);
        EXPECT_EQ(reply.status, 400u);
        EXPECT_TRUE(json(reply)["error"].get<std::string>().starts_with(c.error)) << reply.body;
        // A refusal leaves the file under its old name, so each case starts from the same folder.
        EXPECT_EQ(json(reply)["items"][1]["name"], "2026-12-15_18-30-06.ffbrec");
    }
    EXPECT_EQ(rename("2030-01-01_00-00-00.ffbrec", "x").status, 400u) << "not a listed name";
    // A missing title is refused, unlike an empty one, which is a valid request to remove the
    // title.
    EXPECT_EQ(post("/recordings/rename", R"({"name": "2026-12-15_18-30-06.ffbrec"})").status, 400u);

    // Its own title again is no clash; an empty one gives the plain name back.
    EXPECT_EQ(rename("2026-12-15_18-30-05 Colheita de soja.ffbrec", "Colheita de soja").status,
              200u);
    // A title of spaces alone is trimmed to nothing and so counts as empty.
    reply = rename("2026-12-15_18-30-05 Colheita de soja.ffbrec", " ");
    ASSERT_EQ(reply.status, 200u);
    EXPECT_EQ(json(reply)["items"][0]["name"], "2026-12-15_18-30-05.ffbrec");
    EXPECT_EQ(json(reply)["items"][0]["title"], "");
    // Two recordings were planted and two entries remain: a rename moves the file and leaves no
    // copy behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_ / "gravacoes"),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(RecordingRoutes, TheRoutesKeepTheHostAndOriginRules) {
    plant_recording("2026-12-15_18-30-05.ffbrec");
    // Each request here is acceptable but for the one field changed after it is built, so the 403
    // can only come from that field.
    Request request = page_post("/recordings/delete", R"({"name": "2026-12-15_18-30-05.ffbrec"})");
    request.origin = "http://evil.example";
    EXPECT_EQ(handle(request).status, 403u);
    Request foreign_host = DashboardFixture::get("/recordings");
    foreign_host.host = "evil.example:8787";
    EXPECT_EQ(handle(foreign_host).status, 403u);
    // The recording is still listed, so the refused deletion did not run.
    EXPECT_EQ(json(get("/recordings"))["items"].size(), 1u);
}

TEST_F(RecordingRoutes, TheyAreAnsweredOffTheServersIoThread) {
    // The handler is only asked about these requests and never handles them, so nothing is
    // started, played or deleted here.
    for (const Request& request :
         {DashboardFixture::get("/recordings"), page_post("/recordings/start", ""),
          page_post("/recordings/stop", ""), page_post("/recordings/play", "{}"),
          page_post("/recordings/delete", "{}")}) {
        SCOPED_TRACE(request.target);
        EXPECT_TRUE(handler().waits_on_files(request));
    }
    // An unknown name under /recordings/ is not counted, so the routes are matched one by one and
    // not by their prefix.
    EXPECT_FALSE(handler().waits_on_files(page_post("/recordings/other", "")));
}

}  // namespace
}  // namespace ffb
