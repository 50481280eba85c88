// Writes a telemetry stream into the running ffb_tray, as the game's exporter would: from a
// file or standard input, optionally at a given number of messages per second.
#include <iostream>
#include <string>
#include <vector>

#include "host/clock.hpp"
#include "host/version.hpp"
#include "tools/telemetry_send.hpp"

namespace {

int fail(const std::string& message) {
    std::cerr << "ffb_telemetry_send: " << message << '\n';
    return 1;
}

const char* message_of(ffb::SendResult result) {
    switch (result) {
        case ffb::SendResult::sent:
            break;
        case ffb::SendResult::input_failed:
            return "a leitura da entrada falhou";
        case ffb::SendResult::connection_lost:
            return "o programa encerrou a conexao";
        case ffb::SendResult::not_a_recording:
            return "o arquivo nao e uma gravacao";
        case ffb::SendResult::newer_recording:
            return "a gravacao e de uma versao mais nova do programa";
        case ffb::SendResult::broken_recording:
            return "a gravacao tem um registro invalido: o envio parou nele";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments == std::vector<std::string>{"--help"}) {
        std::cout << ffb::send_help();
        return 0;
    }
    if (arguments == std::vector<std::string>{"--version"}) {
        std::cout << "ffb_telemetry_send " << ffb::program_version() << '\n';
        return 0;
    }
    const std::optional<ffb::SendOptions> options = ffb::parse_send_arguments(arguments);
    if (!options) {
        std::cerr << ffb::SEND_USAGE;
        return 2;
    }
    std::string error;
    const std::unique_ptr<ffb::ByteSource> input =
        options->file.empty() ? ffb::open_standard_input() : ffb::open_input(options->file, error);
    if (!input)
        return fail(error);
    // A recording is read and checked first: a connection alone would stop a playback in the
    // program and start a recording armed there.
    std::string recording;
    if (options->recording) {
        if (const ffb::SendResult read = ffb::read_recording(*input, recording);
            read != ffb::SendResult::sent) {
            return fail(message_of(read));
        }
    }
    const std::unique_ptr<ffb::ByteSink> connection = ffb::connect_to_program(error);
    if (!connection)
        return fail(error);
    const ffb::SendResult result =
        options->recording
            ? ffb::send_recording(recording, *connection, ffb::system_clock())
            : ffb::send_telemetry(*input, *connection, ffb::system_clock(), options->rate);
    return result == ffb::SendResult::sent ? 0 : fail(message_of(result));
}
