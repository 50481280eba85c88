#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "actions/player_actions.hpp"

namespace ffb {

// One HTTP request as the server parsed it. The target is kept exactly as sent.
struct Request {
    std::string method;
    std::string target;
    std::optional<std::string> host;
    std::optional<std::string> origin;
    std::optional<std::string> sec_fetch_site;
    std::uint64_t content_length = 0;
    std::string body;
};

// An empty content type means a bare reply: no Content-Type, no Content-Length, no body.
struct Reply {
    unsigned status = 200;
    std::string content_type;
    std::string body;
};

// The page as one request finds it.
struct Page {
    enum class Found { yes, missing };
    Found found = Found::missing;
    std::string bytes;
};

// What the handler serves and what it changes. Every change is a player's action, made through
// the actions as the tray menu makes it; files reach the handler only through the actions and
// `read_page`, so the handler itself stays pure.
struct DashboardSite {
    PlayerActions* actions = nullptr;
    // Reads dashboard.html anew for each request, so an edited page shows on the next reload.
    std::function<Page()> read_page;
};

// Turns one request into its reply; holds nothing between requests, so one instance serves
// every connection at once.
class DashboardHandler {
  public:
    static constexpr std::size_t MAX_BODY = 64 * 1024;
    // Largest dashboard.html that is served; the page is some tens of KiB.
    static constexpr std::size_t MAX_PAGE_SIZE = 4 * 1024 * 1024;

    // `port` is the one the server listens on; it is part of the only accepted Host names.
    DashboardHandler(DashboardSite site, unsigned short port);

    // The refusals that the request head alone decides, before any body byte is read:
    // 501 for a method other than GET and POST, 403 for a foreign Host (DNS rebinding) or a
    // POST from a foreign page, 400 for a target in absolute form that names another host,
    // 413 for a body above MAX_BODY.
    std::optional<Reply> refuse(const Request& head) const;

    Reply handle(const Request& request) const;

    // Whether answering the request may wait on a disk or the system: a GET of the page (any
    // path that no route answers) and the routes that say so (the recordings, the start entry).
    // The server answers those off its I/O thread; handle() answers either kind, from any
    // thread.
    bool waits_on_files(const Request& request) const;

  private:
    // The path that `target` names; nothing for an absolute form naming another host.
    std::optional<std::string> path_of(const std::string& target) const;

    DashboardSite site_;
    std::string allowed_hosts_[2];
    std::string allowed_origins_[2];
};

}  // namespace ffb
