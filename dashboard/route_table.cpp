/*
 * Matches a request's method and path against one constant table and shapes the replies the routes
 * send. A caller takes the row from find_route, reads from it whether answering may wait, then
 * calls its answer function; a null row leaves the fallback to the caller. Rows are tried from the
 * top and the first match wins. The table lasts as long as the program, so a returned pointer
 * stays valid.
 */
#include "dashboard/route_table.hpp"

#include <utility>

#include "dashboard/config_routes.hpp"
#include "dashboard/live_routes.hpp"
#include "dashboard/profile_routes.hpp"
#include "dashboard/recording_routes.hpp"
#include "dashboard/wheel_settings_routes.hpp"
#include "text/json_writer.hpp"

namespace ffb {

namespace {

// Names the fourth column, so that a row reads as a word rather than a bare true; rows that leave
// it out keep the default of false.
constexpr bool WAITS = true;
constexpr auto AUTOSTART = &PlayerActions::offers_autostart;
constexpr auto RECORDINGS = &PlayerActions::offers_recordings;

// Every route of the dashboard. The server's choice of thread comes from this table too, so a
// route that reads a file cannot be answered on the I/O thread by mistake.
constexpr Route ROUTES[] = {
    // method, path, answer, waits on files, offered, takes a query
    {"GET", "/state", get_state},
    {"GET", "/connection", get_connection},
    {"GET", "/forces", get_forces, false, nullptr, true},
    {"GET", "/journal", get_journal},
    {"GET", "/config", get_config},
    {"GET", "/settings_table", get_settings_table},
    {"POST", "/toggle", post_toggle},
    {"POST", "/set_slider", post_set_slider},
    {"POST", "/reset", post_reset},
    {"GET", "/wheels", get_wheels},
    {"POST", "/wheel", post_wheel},
    {"GET", "/autostart", get_autostart, WAITS, AUTOSTART},
    {"POST", "/autostart", post_autostart, WAITS, AUTOSTART},
    {"GET", "/settings_notice", get_settings_notice},
    {"POST", "/settings_notice/dismiss", post_settings_notice_dismiss},
    {"GET", "/profiles", get_profiles},
    {"POST", "/profiles/save", post_profiles_save},
    {"POST", "/profiles/delete", post_profiles_delete},
    {"GET", "/wheel_settings", get_wheel_settings},
    {"POST", "/wheel_settings", post_wheel_settings},
    {"POST", "/wheel_settings/measure", post_wheel_settings_measure},
    {"POST", "/wheel_settings/button", post_wheel_settings_button},
    {"GET", "/recordings", get_recordings, WAITS, RECORDINGS},
    {"POST", "/recordings/start", post_recordings_start, WAITS, RECORDINGS},
    {"POST", "/recordings/stop", post_recordings_stop, WAITS, RECORDINGS},
    {"POST", "/recordings/play", post_recordings_play, WAITS, RECORDINGS},
    {"POST", "/recordings/delete", post_recordings_delete, WAITS, RECORDINGS},
    {"POST", "/recordings/rename", post_recordings_rename, WAITS, RECORDINGS},
};

// The prefix alone is not enough: "/wheels" starts with "/wheel" but is one character longer, and
// that row takes no query, so it does not match. "/forces?x" does match "/forces", because the
// character at index 7 is '?'.
bool names(const Route& route, std::string_view path) {
    if (!path.starts_with(route.path))
        return false;
    // The index is in range: the path starts with the route's and differs in length, so it is
    // longer.
    return path.size() == route.path.size() ||
           (route.takes_query && path[route.path.size()] == '?');
}

}  // namespace

const Route* find_route(std::string_view method, std::string_view path,
                        const PlayerActions& actions) {
    for (const Route& route : ROUTES) {
        // The offer is asked last, for a row that already matches, and a null `offered` means the
        // row is there unconditionally.
        if (route.method == method && names(route, path) &&
            (!route.offered || (actions.*route.offered)())) {
            return &route;
        }
    }
    return nullptr;
}

Reply json_reply(const Json& payload, unsigned status) {
    return {status, "application/json", write_json_line(payload)};
}

Reply text_reply(unsigned status, std::string text) {
    return {status, "text/plain; charset=utf-8", std::move(text) + "\n"};
}

}  // namespace ffb
