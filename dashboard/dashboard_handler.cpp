#include "dashboard/dashboard_handler.hpp"

#include <algorithm>
#include <utility>

#include "dashboard/force_payload.hpp"
#include "dashboard/profile_routes.hpp"
#include "dashboard/recording_routes.hpp"
#include "dashboard/request_body.hpp"
#include "dashboard/settings_table.hpp"
#include "dashboard/wheel_settings_routes.hpp"
#include "settings/percentage.hpp"
#include "settings/wheel_choice.hpp"
#include "text/json_writer.hpp"

namespace ffb {

namespace {

Reply json_reply(const Json& payload) {
    return {200, "application/json", write_json_line(payload)};
}

Reply text_reply(unsigned status, std::string text) {
    return {status, "text/plain; charset=utf-8", std::move(text) + "\n"};
}

const Reply NOT_FOUND{404, "", ""};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const Json* member(const Json& object, std::string_view name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

DashboardHandler::DashboardHandler(DashboardSite site, unsigned short port)
    : site_(std::move(site)),
      allowed_hosts_{"127.0.0.1:" + std::to_string(port), "localhost:" + std::to_string(port)},
      allowed_origins_{"http://" + allowed_hosts_[0], "http://" + allowed_hosts_[1]} {}

std::optional<Reply> DashboardHandler::refuse(const Request& head) const {
    const bool is_post = head.method == "POST";
    if (!is_post && head.method != "GET") {
        // A reply to HEAD must carry no body.
        if (head.method == "HEAD")
            return Reply{501, "", ""};
        return text_reply(501, "Metodo nao suportado");
    }

    // Any page the user visits can make the browser send requests here, and DNS rebinding
    // lets it read the replies: only our own host names and our own page are served.
    const auto allowed = [](const auto& list, const std::string& value) {
        return std::find(std::begin(list), std::end(list), value) != std::end(list);
    };
    if (!head.host || !allowed(allowed_hosts_, lower(*head.host)))
        return text_reply(403, "Acesso negado");
    if (is_post && ((head.origin && !allowed(allowed_origins_, *head.origin)) ||
                    head.sec_fetch_site == "cross-site")) {
        return text_reply(403, "Acesso negado");
    }

    if (!path_of(head.target))
        return text_reply(400, "Pedido invalido");
    if (is_post && head.content_length > MAX_BODY)
        return text_reply(413, "Pedido grande demais");
    return std::nullopt;
}

Reply DashboardHandler::handle(const Request& request) const {
    if (std::optional<Reply> refusal = refuse(request))
        return *std::move(refusal);
    const std::string path = *path_of(request.target);
    if (request.method == "GET")
        return get(path);
    // The body is parsed before the path is looked at, whatever the path.
    return post(path, parse_request_body(request.body));
}

bool DashboardHandler::waits_on_files(const Request& request) const {
    const std::optional<std::string> path = path_of(request.target);
    if (!path)
        return false;  // refused at once
    if (request.method == "POST")
        return *path == "/autostart" || path->starts_with("/recordings/");
    static constexpr std::string_view FROM_MEMORY[] = {
        "/state",          "/config",  "/wheels",          "/profiles",
        "/wheel_settings", "/journal", "/settings_notice", "/settings_table"};
    return std::find(std::begin(FROM_MEMORY), std::end(FROM_MEMORY), *path) ==
               std::end(FROM_MEMORY) &&
           !is_forces_target(*path);
}

// A client may send the whole address ("http://127.0.0.1:8787/toggle"), as it would to a
// proxy; the host in it must then be ours too, whatever the Host header says.
std::optional<std::string> DashboardHandler::path_of(const std::string& target) const {
    constexpr std::string_view scheme = "http://";
    if (lower(target.substr(0, scheme.size())) != scheme)
        return target;
    const std::size_t path_at = target.find_first_of("/?", scheme.size());
    const std::string host = target.substr(scheme.size(), path_at - scheme.size());
    if (std::find(std::begin(allowed_hosts_), std::end(allowed_hosts_), lower(host)) ==
        std::end(allowed_hosts_)) {
        return std::nullopt;
    }
    std::string path = path_at == std::string::npos || target[path_at] == '?' ? "/" : "";
    if (path_at != std::string::npos)
        path.append(target, path_at);
    return path;
}

Reply DashboardHandler::get(const std::string& path) const {
    const PlayerActions& actions = *site_.actions;
    const State& state = actions.state();
    if (path == "/state")
        return json_reply(get_state_payload(state));
    if (path == "/config")
        return config_reply();
    if (path == "/settings_table")
        return json_reply(settings_table_payload());
    if (path == "/wheels")
        return json_reply(get_wheels_payload(state, *actions.settings().in_force()));
    if (path == "/autostart" && actions.offers_autostart())
        return autostart_reply("");
    if (path == "/profiles")
        return json_reply(get_profiles_payload(actions.settings()));
    if (path == "/wheel_settings")
        return json_reply(get_wheel_settings_payload(actions));
    if (path == "/journal")
        return json_reply(journal_payload(actions.monitor().journal()));
    if (path == "/settings_notice")
        return notice_reply();
    if (path == "/recordings" && site_.recordings)
        return json_reply(get_recordings_payload(*site_.recordings));
    if (is_forces_target(path))
        return forces_reply(path);

    Page page = site_.read_page();
    if (page.found == Page::Found::missing)
        return NOT_FOUND;
    return {200, "text/html; charset=utf-8", std::move(page.bytes)};
}

Reply DashboardHandler::post(const std::string& path, const Json& body) const {
    PlayerActions& actions = *site_.actions;
    const Json* key = member(body, "key");
    const std::string* name =
        key && key->is_string() ? &key->get_ref<const std::string&>() : nullptr;

    if (path == "/toggle") {
        if (name && *name == "enabled") {
            actions.toggle_enabled();
        } else if (const SwitchKey* sw = name ? find_switch(*name) : nullptr) {
            return change_reply(body, [&actions, sw](const std::optional<SetName>& meant_for) {
                return actions.toggle_effect(*sw, meant_for);
            });
        }
        return config_reply();
    }
    if (path == "/set_slider") {
        const SliderKey* slider = name ? find_slider(*name) : nullptr;
        const Json* value = member(body, "value");
        if (slider && value) {
            if (const std::optional<int> converted = setting_from_json(*slider, *value)) {
                return change_reply(body, [&](const std::optional<SetName>& meant_for) {
                    return actions.set_slider(*slider, *converted, meant_for);
                });
            }
        }
        return config_reply();
    }
    if (path == "/wheel") {
        // {"wheel": {"name": ..., "guid": ...}} chooses one of the listed wheels; {"wheel": null}
        // goes back to the first. Anything else changes nothing.
        if (const Json* wheel = member(body, "wheel")) {
            const std::optional<WheelIdentity> choice = wheel_choice_from_json(*wheel);
            if (wheel->is_null() || choice)
                actions.choose_wheel(choice);
        }
        return json_reply(get_wheels_payload(actions.state(), *actions.settings().in_force()));
    }
    if (path == "/autostart" && actions.offers_autostart()) {
        // Like every other call: a body without a boolean changes nothing and still answers.
        const Json* enabled = member(body, "enabled");
        std::string error;
        if (enabled && enabled->is_boolean())
            error = actions.set_autostart(enabled->get<bool>());
        return autostart_reply(error);
    }
    if (path == "/settings_notice/dismiss") {
        actions.dismiss_settings_notice();
        return notice_reply();
    }
    if (std::optional<ProfilesReply> reply = post_profiles(actions, path, body))
        return {reply->status, "application/json", write_json_line(reply->payload)};
    if (std::optional<WheelSettingsReply> reply = post_wheel_settings(actions, path, body))
        return {reply->status, "application/json", write_json_line(reply->payload)};
    if (site_.recordings) {
        if (std::optional<RecordingsReply> reply = post_recordings(*site_.recordings, path, body))
            return {reply->status, "application/json", write_json_line(reply->payload)};
    }
    return NOT_FOUND;
}

Reply DashboardHandler::forces_reply(const std::string& target) const {
    const std::optional<std::uint64_t> since = forces_since(target);
    if (!since)
        return text_reply(400, "Pedido invalido: use /forces?since=N");
    const PlayerActions& actions = *site_.actions;
    Monitor& monitor = actions.monitor();
    return json_reply(forces_payload(actions.state(), *actions.settings().in_force(), monitor,
                                     *since, monitor.clock().monotonic()));
}

// The page names the set of values its change is for, as /config showed it: a profile's name,
// or null for the general values. The game may have switched vehicles since, and a click meant
// for one vehicle must not land on the next: the change is then refused, with the values now in
// force. Without the member (scripts, older pages) the change goes to whatever is in force.
Reply DashboardHandler::change_reply(
    const Json& body,
    const std::function<std::shared_ptr<const Settings>(const std::optional<SetName>&)>& change)
    const {
    std::optional<SetName> meant_for;
    if (const Json* profile = member(body, "profile")) {
        if (profile->is_string())
            meant_for = profile->get<std::string>();
        else if (profile->is_null())
            meant_for = SetName();
        else
            return config_reply();  // a member that names nothing: no change, as for a bad key
    }
    const PlayerActions& actions = *site_.actions;
    if (const std::shared_ptr<const Settings> changed = change(meant_for))
        return json_reply(get_config_payload(actions.state(), *changed));
    Json payload = get_config_payload(actions.state(), *actions.settings().in_force());
    payload["error"] = "O veiculo mudou: confira os valores e tente de novo";
    return {409, "application/json", write_json_line(payload)};
}

Reply DashboardHandler::config_reply() const {
    const PlayerActions& actions = *site_.actions;
    return json_reply(get_config_payload(actions.state(), *actions.settings().in_force()));
}

Reply DashboardHandler::notice_reply() const {
    Json payload = Json::object();
    payload["notice"] = site_.actions->state().settings_notice.load();
    return json_reply(payload);
}

// What the system holds after the request, so a failed change shows the switch as it was.
Reply DashboardHandler::autostart_reply(const std::string& error) const {
    Json payload = Json::object();
    payload["enabled"] = site_.actions->autostart_enabled();
    payload["error"] = error;
    return json_reply(payload);
}

}  // namespace ffb
