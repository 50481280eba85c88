/*
 * Builds the help text, parses the command line and moves telemetry from a source to a connection
 * in one of two ways. Live text goes through send_telemetry, which passes chunks straight on or,
 * with a rate, cuts them into messages and paces them. A recording is first loaded and checked by
 * read_recording, then replayed by send_recording from the timestamps it holds. Both paced paths
 * measure due times from a single start reading of the monotonic clock, so a late write shortens
 * the next wait instead of shifting the schedule.
 */
#include "tools/telemetry_send.hpp"

#include <algorithm>

#include "telemetry/recording_format.hpp"
#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"
#include "telemetry/value_conversions.hpp"

namespace ffb {

namespace {

constexpr std::size_t INPUT_READ_SIZE = 65536;

// How the program reads a value of each kind (telemetry/value_conversions.hpp).
std::string_view value_form(LiveKind kind) {
    switch (kind) {
        case LiveKind::real:
            return "numero, com ponto decimal (12.5)";
        case LiveKind::positive_real:
            return "numero acima de 0, com ponto decimal; 0 ou menos nao muda nada";
        case LiveKind::integer:
            return "numero; a parte depois do ponto e cortada (2.9 vale 2)";
        case LiveKind::boolean:
            return "\"1\" e verdadeiro; qualquer outro texto e falso";
        case LiveKind::text:
            return "texto, como vier";
    }
    return "";
}

}  // namespace

std::string send_help() {
    std::string help(SEND_USAGE);
    help +=
        "\n"
        "Envia telemetria ao ffb_tray em execucao, como o exportador do jogo faria: le ARQUIVO\n"
        "(ou a entrada padrao) e escreve no pipe \\\\.\\pipe\\dirive (no Linux, no socket\n"
        "dirive da pasta de execucao do usuario).\n"
        "  --rate N        uma mensagem a cada 1/N segundos; sem ele, envia como chega\n"
        "  --gravacao F    envia uma gravacao (.ffbrec) no ritmo em que foi gravada\n"
        "\n"
        "O fluxo e texto UTF-8: um cabecalho, HEADER S nome S nome ..., e depois corpos,\n"
        "BODY S valor S valor ..., um valor para cada nome, na ordem do cabecalho. S e o\n"
        "caractere de secao (U+00A7, bytes C2 A7), sem espacos em volta. Um valor vale quando\n"
        "chega o S depois dele; o ultimo de um corpo, com a marca da mensagem seguinte. Num\n"
        "valor com partes separadas por U+00B6 vale so a primeira.\n"
        "\n"
        "Campos que o programa entende (maiusculas contam; outros nomes sao ignorados):\n";
    for (const TelemetrySetter& setter : TELEMETRY_SETTERS) {
        std::string line = "  " + std::string(setter.field);
        // Pads the name to column 28 so the value forms line up. A longer name still gets one
        // space: a line of 12 characters grows to 28, one of 30 to 31.
        line.resize(std::max<std::size_t>(line.size() + 1, 28), ' ');
        help += line + std::string(value_form(setter.key->kind)) + "\n";
    }
    help +=
        "\n"
        "\"1\" e verdadeiro e o ponto e o separador decimal: 12.5, nunca 12,5.\n";
    return help;
}

// Takes the arguments in any order, with at most one input and one rate. A repeated option, an
// option without its value or an unknown word starting with '-' falls through to the last branch
// and rejects the whole line.
std::optional<SendOptions> parse_send_arguments(const std::vector<std::string>& arguments) {
    SendOptions options;
    bool file_given = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // An empty name is refused here because an empty `file` stands for standard input.
        if (arguments[i] == "--gravacao" && i + 1 < arguments.size() && !file_given &&
            !arguments[i + 1].empty()) {
            options.file = arguments[++i];
            options.recording = true;
            file_given = true;
        } else if (arguments[i] == "--rate" && i + 1 < arguments.size() && !options.rate) {
            // The increment consumes the value, so the loop does not go on to take it for a file
            // name.
            const std::optional<double> rate = real_from_text(arguments[++i]);
            if (!rate || *rate <= 0.0)
                return std::nullopt;
            options.rate = rate;
        } else if (!file_given && !arguments[i].empty() && arguments[i][0] != '-') {
            options.file = arguments[i];
            file_given = true;
        } else {
            return std::nullopt;
        }
    }
    // A recording keeps its own pace.
    if (options.recording && options.rate)
        return std::nullopt;
    return options;
}

SendResult send_telemetry(ByteSource& input, ByteSink& connection, Clock& clock,
                          std::optional<double> rate) {
    std::string chunk(INPUT_READ_SIZE, '\0');
    std::string pending;
    const double start = clock.monotonic();
    long long sent_messages = 0;
    // Message n is due n/rate seconds after the start. At rate 4 the messages are due at 0, 0.25
    // and 0.5 s; if the second goes out at 0.4 s, the third waits only 0.1 s. It dereferences
    // `rate`, so it may be called only when a rate was given.
    const auto write_paced = [&](const std::string& message) {
        const double due = start + static_cast<double>(sent_messages) / *rate;
        if (const double wait = due - clock.monotonic(); wait > 0.0)
            clock.sleep(wait);
        ++sent_messages;
        return connection.write(message);
    };
    for (;;) {
        const std::optional<std::size_t> count = input.read(chunk.data(), chunk.size());
        if (!count)
            return SendResult::input_failed;
        if (*count == 0)
            break;
        const std::string_view bytes(chunk.data(), *count);
        // Without a rate the chunk boundaries do not matter, and `pending` stays empty, so the
        // final write after the loop is skipped.
        if (!rate) {
            if (!connection.write(bytes))
                return SendResult::connection_lost;
            continue;
        }
        // A message or its marker can be split between two reads, so unsent text stays in
        // `pending` and new bytes are appended to it. `held` tells cut_messages where the new
        // bytes begin.
        const std::size_t held = pending.size();
        pending += bytes;
        for (const std::string& message : cut_messages(pending, held)) {
            if (!write_paced(message))
                return SendResult::connection_lost;
        }
    }
    // No further marker will come to close the last message, so what is left is sent as it stands,
    // in its own time slot.
    if (!pending.empty() && !write_paced(pending))
        return SendResult::connection_lost;
    return SendResult::sent;
}

SendResult read_recording(ByteSource& input, std::string& text) {
    text.clear();
    std::string chunk(INPUT_READ_SIZE, '\0');
    for (;;) {
        const std::optional<std::size_t> count = input.read(chunk.data(), chunk.size());
        // The size is tested before appending, so `text` never grows past the limit. An oversized
        // input reports the same result as a failed read.
        if (!count || text.size() + *count > MAX_SENT_RECORDING)
            return SendResult::input_failed;
        if (*count == 0)
            break;
        text.append(chunk.data(), *count);
    }
    switch (RecordingReader(text).opening()) {
        case RecordingReader::Opening::ok:
            return SendResult::sent;
        case RecordingReader::Opening::newer_version:
            return SendResult::newer_recording;
        case RecordingReader::Opening::not_a_recording:
            break;
    }
    return SendResult::not_a_recording;
}

SendResult send_recording(std::string_view text, ByteSink& connection, Clock& clock) {
    RecordingReader reader(text);
    if (reader.opening() != RecordingReader::Opening::ok)
        return SendResult::not_a_recording;  // read_recording would have refused it
    const double start = clock.monotonic();
    // A read stamped 1500000 micros is due 1.5 s after the start; one that is already overdue goes
    // out at once.
    while (const std::optional<RecordedRead> read = reader.next()) {
        if (const double wait = start + static_cast<double>(read->micros) / 1e6 - clock.monotonic();
            wait > 0.0) {
            clock.sleep(wait);
        }
        if (!connection.write(read->bytes))
            return SendResult::connection_lost;
    }
    // The loop ends both at the end of the recording and at a bad record, and only broken() tells
    // the two apart.
    return reader.broken() ? SendResult::broken_recording : SendResult::sent;
}

}  // namespace ffb
