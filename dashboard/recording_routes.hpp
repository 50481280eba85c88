#pragma once

#include <optional>
#include <string>

#include "telemetry/recordings.hpp"
#include "text/json.hpp"

namespace ffb {

// GET /recordings: `recording` (asked for or under way), `waiting` (for the game to connect),
// `playing` (the name, or null), `position` (seconds played, or null) and `items`, a list of
// {`name`, `seconds`, `bytes`, `title` (the player's, "" for none), `started` (UTC seconds
// since the epoch), `vehicle` (the first the stream named, "" for none)} oldest first, with
// `max_recordings`.
Json get_recordings_payload(Recordings& recordings);

struct RecordingsReply {
    unsigned status = 200;
    Json payload;
};

// POST /recordings/start, /recordings/stop (stops the recording, or the playback when one is
// playing), /recordings/play {"name"}, /recordings/delete {"name"} and /recordings/rename
// {"name", "title"} (an empty title takes it away): 200 with the payload of
// GET /recordings and `error` empty, or 400 with that payload and the message in `error`. Any
// other path gives none.
std::optional<RecordingsReply> post_recordings(Recordings& recordings, const std::string& path,
                                               const Json& body);

}  // namespace ffb
