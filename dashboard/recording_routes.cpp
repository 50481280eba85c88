#include "dashboard/recording_routes.hpp"

namespace ffb {

namespace {

RecordingsReply answer(Recordings& recordings, const std::string& error) {
    RecordingsReply reply{error.empty() ? 200u : 400u, get_recordings_payload(recordings)};
    reply.payload["error"] = error;
    return reply;
}

}  // namespace

Json get_recordings_payload(Recordings& recordings) {
    const RecordingsStatus status = recordings.status();
    Json items = Json::array();
    for (const RecordingItem& item : status.items) {
        Json entry = Json::object();
        entry["name"] = item.name;
        entry["seconds"] = item.seconds;
        entry["bytes"] = item.bytes;
        entry["title"] = item.title;
        entry["started"] = item.started;
        entry["vehicle"] = item.vehicle;
        items.push_back(std::move(entry));
    }
    Json payload = Json::object();
    payload["recording"] = status.recording;
    payload["waiting"] = status.waiting;
    payload["playing"] = status.playing ? Json(*status.playing) : Json(nullptr);
    payload["position"] = status.position ? Json(*status.position) : Json(nullptr);
    payload["items"] = std::move(items);
    payload["max_recordings"] = MAX_RECORDINGS;
    return payload;
}

std::optional<RecordingsReply> post_recordings(Recordings& recordings, const std::string& path,
                                               const Json& body) {
    if (path == "/recordings/start")
        return answer(recordings, recordings.start_recording());
    if (path == "/recordings/stop") {
        // One "Parar" for whichever is going: a playback first, since it is what the wheel
        // feels.
        if (recordings.status().playing)
            return answer(recordings, recordings.stop_playback());
        return answer(recordings, recordings.stop_recording());
    }
    if (path != "/recordings/play" && path != "/recordings/delete" &&
        path != "/recordings/rename") {
        return std::nullopt;
    }
    const auto found = body.find("name");
    if (found == body.end() || !found->is_string())
        return answer(recordings, "Pedido sem o nome da gravacao");
    const std::string& name = found->get_ref<const std::string&>();
    if (path == "/recordings/rename") {
        const auto title = body.find("title");
        if (title == body.end() || !title->is_string())
            return answer(recordings, "Pedido sem o novo nome da gravacao");
        return answer(recordings, recordings.rename(name, title->get_ref<const std::string&>()));
    }
    return answer(recordings,
                  path == "/recordings/play" ? recordings.play(name) : recordings.remove(name));
}

}  // namespace ffb
