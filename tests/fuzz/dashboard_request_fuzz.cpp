// Arbitrary bytes on a dashboard connection, read by the server's own reading step and answered as
// the server would.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <boost/asio/buffer.hpp>

#include "dashboard/dashboard_address.hpp"
#include "dashboard/dashboard_handler.hpp"
#include "dashboard/page_file.hpp"
#include "dashboard/request_reading.hpp"
#include "fuzz_check.hpp"
#include "settings/settings_file.hpp"
#include "tests/support/fake_clock.hpp"

namespace {

// The folder and its page are made once, on the first input, and shared by the later ones. mkdtemp
// writes the chosen name over the X's in place, so the path is built from the string only after
// that call.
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

// A failed read may have no answer at all, which passes; when there is one, its status must be
// 400.
void check_failed_read(boost::beast::error_code error) {
    if (const auto answer = ffb::RequestReading::answer_to_failed_read(error))
        FUZZ_CHECK(answer->status == 400);
}

// The cast matters where char is signed: a byte such as 0xC3 would compare as negative and pass
// for ASCII.
bool is_ascii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

struct Fed {
    std::size_t used = 0;
    boost::beast::error_code error;
};

// Feeds the bytes there are until the parser has the head (`head_only`) or the whole message,
// or fails, as the server's reads do.
template <class Parser>
Fed feed(Parser& parser, const std::uint8_t* data, std::size_t size, bool head_only) {
    Fed fed;
    // One put may take fewer bytes than it is offered, so the rest is offered again: if 40 of 100
    // are taken, the next call gets 60, starting at data + 40.
    while (!fed.error && !(head_only ? parser.is_header_done() : parser.is_done()) &&
           fed.used < size)
        fed.used += parser.put(boost::asio::buffer(data + fed.used, size - fed.used), fed.error);
    return fed;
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
            // A negated string literal is false, so reaching this line fails the check; a status
            // newly given by the handler must be added to the cases above.
            FUZZ_CHECK(!"a status the handler never gives");
    }
    if (reply.content_type == "application/json") {
        // JSON may hold raw UTF-8, so the parse below would not notice an unescaped character;
        // this check does.
        FUZZ_CHECK(is_ascii(reply.body));
        FUZZ_CHECK(ffb::Json::accept(reply.body));
    }
}

void check_settings(const ffb::SettingsStore& settings, const std::filesystem::path& config_path) {
    const ffb::Settings& in_force = *settings.in_force();
    for (const ffb::SliderKey& key : ffb::SLIDER_KEYS) {
        const int value = in_force.*key.member;
        FUZZ_CHECK(value >= key.min && value <= key.max);
    }
    // K_VEL is derived from retorno_pct, so a change that sets one without the other fails here.
    FUZZ_CHECK(in_force.K_VEL == ffb::retorno_from_pct(in_force.retorno_pct));
    // Whatever was saved reads back as what the program holds.
    if (std::filesystem::exists(config_path)) {
        FUZZ_CHECK(ffb::config_snapshot(ffb::ConfigFile(config_path).load()) ==
                   ffb::config_snapshot(settings.document()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = scratch_folder();
    const std::filesystem::path config_path = folder / "config.json";
    // A file left by the previous input would be compared in check_settings with this run's fresh
    // settings.
    std::filesystem::remove(config_path);
    ffb::State state;
    ffb::SettingsStore settings;
    static ffb::testing::FakeClock clock;
    ffb::Monitor monitor(clock, ffb::Monitor::Keeping::nothing);
    // A vehicle driven, so that a request can make and delete its profile.
    state.vehicle_name.store("Fendt 942");
    settings.follow_vehicle("Fendt 942");
    int flips = 0;
    ffb::ConfigFile config_file(config_path);
    ffb::ProgramStatus status;
    ffb::WheelTasks tasks;
    ffb::PlayerActions actions(
        state, status, tasks, settings, monitor,
        {.save_settings =
             [&config_file](const ffb::SettingsStore& store) { return config_file.save(store); },
         .show_enabled = [&flips](bool) { ++flips; }});
    // The handler keeps a pointer to the actions, and its page reader a reference to the folder,
    // so both are declared before it and outlive it.
    const ffb::DashboardHandler handler(
        {.actions = &actions,
         .read_page = [&folder] { return ffb::read_page_file(folder / "dashboard.html"); }},
        ffb::DASHBOARD_PORT);

    // The bytes reach the server's own reading step as a socket would deliver them.
    ffb::RequestReading reading;
    const Fed head = feed(reading.head_parser(), data, size, true);
    if (head.error) {
        check_failed_read(head.error);
        return 0;
    }
    if (!reading.head_parser().is_header_done())
        return 0;
    switch (reading.head_read(handler)) {
        case ffb::RequestReading::Next::answer:
            check_reply(reading.answer());
            return 0;
        case ffb::RequestReading::Next::read_body: {
            // The body starts where the head stopped: with a head of 60 bytes in an input of 100,
            // the body parser is offered the last 40.
            const Fed body = feed(reading.body_parser(), data + head.used, size - head.used, false);
            if (body.error) {
                check_failed_read(body.error);
                return 0;
            }
            if (!reading.body_parser().is_done())
                return 0;
            reading.body_read();
            break;
        }
        case ffb::RequestReading::Next::handle:
            break;
    }
    const ffb::Request& request = reading.request();
    const ffb::Reply reply = ffb::RequestReading::handle(handler, request);
    check_reply(reply);
    // Only a POST may switch the program on or off.
    FUZZ_CHECK(flips == 0 || request.method == "POST");
    // Each flip reverses the state, which starts enabled: 0 flips expect true, 1 expects false, 2
    // true again.
    FUZZ_CHECK(state.enabled.load() == (flips % 2 == 0));
    // This runs whatever the reply's status, so a refused request must leave the settings valid
    // too.
    check_settings(settings, config_path);
    return 0;
}
