#include "dashboard/dashboard_handler.hpp"

#include <algorithm>
#include <utility>

#include "dashboard/request_body.hpp"
#include "dashboard/route_table.hpp"

namespace ffb {

namespace {

const Reply NOT_FOUND{404, "", ""};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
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
    // A POST's body is parsed before its path is looked at, whatever the path.
    const Json body = request.method == "POST" ? parse_request_body(request.body) : Json::object();
    if (const Route* route = find_route(request.method, path, *site_.actions))
        return route->answer(*site_.actions, {path, body});
    if (request.method == "POST")
        return NOT_FOUND;
    Page page = site_.read_page();
    if (page.found == Page::Found::missing)
        return NOT_FOUND;
    return {200, "text/html; charset=utf-8", std::move(page.bytes)};
}

bool DashboardHandler::waits_on_files(const Request& request) const {
    const std::optional<std::string> path = path_of(request.target);
    if (!path)
        return false;  // refused at once
    if (const Route* route = find_route(request.method, *path, *site_.actions))
        return route->waits_on_files;
    // Any other GET is the page, read from its file; anything else is answered at once.
    return request.method == "GET";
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

}  // namespace ffb
