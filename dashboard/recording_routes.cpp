/*
 * Lists the recordings and carries out the player's actions on them. Each action in PlayerActions
 * gives back an error text, empty on success, and the reply pairs that text with a newly built
 * list, so the page sees the state the action left. A request that lacks a string it needs is
 * answered before any action is called.
 */
#include "dashboard/recording_routes.hpp"

#include <string>
#include <utility>

#include "telemetry/recording_folder.hpp"

namespace ffb {

namespace {

Json recordings_payload(const PlayerActions& actions) {
    // Taken once, so the flags, the position and the items come from the same reading.
    const RecordingsStatus status = actions.recordings();
    Json items = Json::array();
    for (const RecordingItem& item : status.items) {
        Json entry = Json::object();
        entry["name"] = item.name;
        entry["seconds"] = item.seconds;
        entry["bytes"] = item.bytes;
        entry["title"] = item.title;
        entry["started"] = item.started;
        entry["vehicle"] = item.vehicle;
        entry["title"] = item.title;
        entry["started"] = item.started;
        entry["vehicle"] = item.vehicle;
        items.push_back(std::move(entry));
    }
    Json payload = Json::object();
    payload["recording"] = status.recording;
    payload["waiting"] = status.waiting;
    // An absent value goes out as an explicit null, so the page finds the same members in each
    // reply.
    payload["playing"] = status.playing ? Json(*status.playing) : Json(nullptr);
    payload["position"] = status.position ? Json(*status.position) : Json(nullptr);
    payload["items"] = std::move(items);
    payload["max_recordings"] = MAX_RECORDINGS;
    return payload;
}

Reply answer(const PlayerActions& actions, const std::string& error) {
    Json payload = recordings_payload(actions);
    payload["error"] = error;
    // The text alone picks the status: "" gives 200, any other gives 400, with a payload of the
    // same shape.
    return json_reply(payload, error.empty() ? 200 : 400);
}

// The recording a play or a delete names; none when the body names none.
const std::string* name_of(const Json& body) {
    // Gives a pointer into the body, not a copy, so it must not outlive the request. An empty
    // string still counts as a name and is left for the action to judge.
    const Json* name = member_of(body, "name");
    return name && name->is_string() ? &name->get_ref<const std::string&>() : nullptr;
}

constexpr const char* NO_NAME = "Pedido sem o nome da gravacao";

}  // namespace

Reply get_recordings(PlayerActions& actions, const RouteRequest&) {
    return json_reply(recordings_payload(actions));
}

Reply post_recordings_start(PlayerActions& actions, const RouteRequest&) {
    // The argument is evaluated before answer() runs, so the list is built after the recording was
    // asked for.
    return answer(actions, actions.start_recording());
}

Reply post_recordings_stop(PlayerActions& actions, const RouteRequest&) {
    return answer(actions, actions.stop_recording());
}

Reply post_recordings_play(PlayerActions& actions, const RouteRequest& request) {
    const std::string* name = name_of(request.body);
    // NO_NAME takes the place of the call, so a request without a name plays nothing and still
    // gets the list, with a 400.
    return answer(actions, name ? actions.play_recording(*name) : NO_NAME);
}

Reply post_recordings_delete(PlayerActions& actions, const RouteRequest& request) {
    const std::string* name = name_of(request.body);
    return answer(actions, name ? actions.delete_recording(*name) : NO_NAME);
}

Reply post_recordings_rename(PlayerActions& actions, const RouteRequest& request) {
    const std::string* name = name_of(request.body);
    if (!name)
        return answer(actions, NO_NAME);
    // An empty title passes, since that is how a title is taken away; a missing one is refused, so
    // an incomplete request cannot erase the title by accident.
    const Json* title = member_of(request.body, "title");
    if (!title || !title->is_string())
        return answer(actions, "Pedido sem o novo nome da gravacao");
    return answer(actions, actions.rename_recording(*name, title->get_ref<const std::string&>()));
}

}  // namespace ffb
