#pragma once

#include "dashboard/route_table.hpp"

namespace ffb {

// The recordings' routes, offered while the program keeps recordings.
//
// GET /recordings: `recording` (asked for or under way), `waiting` (for the game to connect),
// `playing` (the name, or null), `position` (seconds played, or null) and `items`, a list of
// {`name`, `seconds`, `bytes`, `title` (the player's, "" for none), `started` (UTC seconds
// since the epoch), `vehicle` (the first the stream named, "" for none)} oldest first, with
// `max_recordings`.
Reply get_recordings(PlayerActions& actions, const RouteRequest& request);

// POST /recordings/start, /recordings/stop (stops the recording, or the playback when one is
// playing), /recordings/play {"name"}, /recordings/delete {"name"} and /recordings/rename
// {"name", "title"} (an empty title takes it away): 200 with the payload of GET /recordings and
// `error` empty, or 400 with that payload and the message in `error`.
Reply post_recordings_start(PlayerActions& actions, const RouteRequest& request);
Reply post_recordings_stop(PlayerActions& actions, const RouteRequest& request);
Reply post_recordings_play(PlayerActions& actions, const RouteRequest& request);
Reply post_recordings_delete(PlayerActions& actions, const RouteRequest& request);
Reply post_recordings_rename(PlayerActions& actions, const RouteRequest& request);

}  // namespace ffb
