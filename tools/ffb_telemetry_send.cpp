// Writes a telemetry stream into the running ffb_tray, as the game's exporter would: from a
// file or standard input, optionally at a given number of messages per second.
#include <iostream>
#include <string>
#include <vector>

#include "host/clock.hpp"
#include "tools/telemetry_send.hpp"

namespace {

constexpr const char* USAGE =
    "uso: ffb_telemetry_send [--rate MENSAGENS_POR_SEGUNDO] [ARQUIVO]\n"
    "     ffb_telemetry_send --gravacao ARQUIVO.ffbrec\n";

int fail(const std::string& message) {
    std::cerr << "ffb_telemetry_send: " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<ffb::SendOptions> options =
        ffb::parse_send_arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::cerr << USAGE;
        return 2;
    }
    std::string error;
    const std::unique_ptr<ffb::ByteSource> input =
        options->file.empty() ? ffb::open_standard_input() : ffb::open_input(options->file, error);
    if (!input)
        return fail(error);
    const std::unique_ptr<ffb::ByteSink> connection = ffb::connect_to_program(error);
    if (!connection)
        return fail(error);
    const ffb::SendResult result =
        options->recording
            ? ffb::send_recording(*input, *connection, ffb::system_clock())
            : ffb::send_telemetry(*input, *connection, ffb::system_clock(), options->rate);
    switch (result) {
        case ffb::SendResult::sent:
            return 0;
        case ffb::SendResult::input_failed:
            return fail("a leitura da entrada falhou");
        case ffb::SendResult::connection_lost:
            return fail("o programa encerrou a conexao");
        case ffb::SendResult::not_a_recording:
            return fail("o arquivo nao e uma gravacao");
        case ffb::SendResult::newer_recording:
            return fail("a gravacao e de uma versao mais nova do programa");
        case ffb::SendResult::broken_recording:
            return fail("a gravacao tem um registro invalido: o envio parou nele");
    }
    return 1;
}
