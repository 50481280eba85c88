// Arbitrary bytes on a dashboard connection: parsed with the server's limits, then refused or
// answered by the handler as the server would.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "dashboard/dashboard_address.hpp"
#include "dashboard/dashboard_handler.hpp"
#include "dashboard/page_file.hpp"
#include "dashboard/request_head.hpp"
#include "fuzz_check.hpp"
#include "state/settings.hpp"

namespace {

namespace http = boost::beast::http;

std::filesystem::path scratch_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ffb_fuzz_XXXXXX").string();
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        const std::filesystem::path made(pattern);
        std::ofstream(made / "dashboard.html") << "<!doctype html><title>painel</title>\n";
        return made;
    }();
    return folder;
}

bool is_ascii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

void check_reply(const ffb::Reply& reply) {
    switch (reply.status) {
        case 200:
        case 403:
        case 404:
        case 413:
        case 501:
            break;
        default:
            FUZZ_CHECK(!"a status the handler never gives");
    }
    if (reply.content_type == "application/json") {
        FUZZ_CHECK(is_ascii(reply.body));
        FUZZ_CHECK(ffb::Json::accept(reply.body));
    }
}

void check_state(const ffb::State& state, const std::filesystem::path& config_path) {
    for (const ffb::SliderKey& key : ffb::SLIDER_KEYS) {
        const int pct = (state.*key.cell).load();
        FUZZ_CHECK(pct >= 0 && pct <= 100);
    }
    FUZZ_CHECK(state.K_VEL.load() == ffb::retorno_from_pct(state.retorno_pct.load()));
    // Whatever was saved reads back as what the program holds.
    if (std::filesystem::exists(config_path)) {
        ffb::State reloaded;
        ffb::load_config(reloaded, config_path);
        FUZZ_CHECK(ffb::config_snapshot(reloaded) == ffb::config_snapshot(state));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = scratch_folder();
    const std::filesystem::path config_path = folder / "config.json";
    std::filesystem::remove(config_path);
    ffb::State state;
    int flips = 0;
    const ffb::DashboardHandler handler(
        {.state = &state,
         .read_page = [&folder] { return ffb::read_page_file(folder / "dashboard.html"); },
         .save_config = [&state, &config_path] { ffb::save_config(state, config_path); },
         .on_enabled_changed = [&flips](bool) { ++flips; },
         .autostart_enabled = {},
         .set_autostart = {}},
        ffb::DASHBOARD_PORT);

    http::request_parser<http::string_body> parser;
    parser.header_limit(ffb::REQUEST_HEADER_LIMIT);
    parser.body_limit(ffb::DashboardHandler::MAX_BODY);
    parser.eager(true);
    boost::beast::error_code error;
    std::size_t used = 0;
    // The head alone decides the refusals, before any body byte is read.
    while (!error && !parser.is_header_done() && used < size)
        used += parser.put(boost::asio::buffer(data + used, size - used), error);
    if (error || !parser.is_header_done())
        return 0;
    std::optional<ffb::Request> head =
        ffb::request_from_head(parser.get(), parser.content_length());
    if (!head)
        return 0;
    ffb::Request request = *std::move(head);
    if (const auto refusal = handler.refuse(request)) {
        check_reply(*refusal);
        return 0;
    }
    if (request.method == "POST" && request.content_length > 0) {
        while (!error && !parser.is_done() && used < size)
            used += parser.put(boost::asio::buffer(data + used, size - used), error);
        if (error || !parser.is_done())
            return 0;
        request.body = parser.get().body();
    }

    const ffb::Reply reply = handler.handle(request);
    check_reply(reply);
    FUZZ_CHECK(flips == 0 || request.method == "POST");
    FUZZ_CHECK(state.enabled.load() == (flips % 2 == 0));
    check_state(state, config_path);
    return 0;
}
