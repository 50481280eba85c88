#pragma once

#include <string_view>

#include "actions/player_actions.hpp"
#include "dashboard/dashboard_handler.hpp"
#include "text/json.hpp"

namespace ffb {

// What a route reads of the request: the path as the request named it (with its query, for the
// one route that reads one) and the body as JSON (an empty object for a GET).
struct RouteRequest {
    std::string_view path;
    const Json& body;
};

// One row of the dashboard's routes. A GET of any path that no row answers is the page, a POST
// is 404; a row that its `offered` turns down is as if it were not there.
struct Route {
    std::string_view method;
    std::string_view path;
    Reply (*answer)(PlayerActions& actions, const RouteRequest& request);
    // Whether answering may wait on a disk or the system, so that the server answers it off its
    // I/O thread.
    bool waits_on_files = false;
    // Whether the program offers the route at all, asked anew for each request.
    bool (PlayerActions::*offered)() const = nullptr;
    // Whether the path followed by a query still names the route.
    bool takes_query = false;
};

// The row that answers `method` on `path`; none for a path that no offered row names.
const Route* find_route(std::string_view method, std::string_view path,
                        const PlayerActions& actions);

// Every JSON answer of the dashboard: the payload on one line.
Reply json_reply(const Json& payload, unsigned status = 200);

// A short message for the player, as the refusals carry it.
Reply text_reply(unsigned status, std::string text);

}  // namespace ffb
