// Arbitrary bytes on a dashboard connection, read by the server's own RequestReader: refused or
// answered by the handler, or dropped, as the server would.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "dashboard/dashboard_handler.hpp"
#include "dashboard/request_head.hpp"
#include "fuzz_check.hpp"
#include "state/settings.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

// One folder for the whole run, with the page in it; removed when the run ends.
const std::filesystem::path& scratch_folder() {
    static const ffb::testing::TempFolder folder("ffb_fuzz_");
    static const std::filesystem::path page =
        folder.write("dashboard.html", "<!doctype html><title>painel</title>\n");
    return folder.path();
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
        case 400:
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
        {&state, config_path, folder / "dashboard.html", [&flips](bool) { ++flips; }},
        ffb::DASHBOARD_PORT);

    // The server's own reading, the bytes arriving in two pieces as a connection may bring them.
    ffb::RequestReader reader(handler);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ffb::RequestReader::Next next = reader.put(bytes.substr(0, size / 2));
    if (next == ffb::RequestReader::Next::read)
        next = reader.put(bytes.substr(size / 2));
    if (next == ffb::RequestReader::Next::reply)
        check_reply(reader.take_reply());

    FUZZ_CHECK(flips == 0 || reader.request().method == "POST");
    FUZZ_CHECK(state.enabled.load() == (flips % 2 == 0));
    check_state(state, config_path);
    return 0;
}
