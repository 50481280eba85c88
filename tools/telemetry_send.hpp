#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.hpp"

namespace ffb {

// What ffb_telemetry_send reads: a file or standard input, bytes as they become available.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // The count read, 0 at the end of the input; nothing when reading failed.
    virtual std::optional<std::size_t> read(char* into, std::size_t capacity) = 0;
};

// The connection to the program's telemetry endpoint.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // False once the program has closed the connection.
    virtual bool write(std::string_view bytes) = 0;
};

// This platform's input and connection. Each gives null and an explanation when it fails.
std::unique_ptr<ByteSource> open_input(const std::string& path, std::string& error);
std::unique_ptr<ByteSource> open_standard_input();
std::unique_ptr<ByteSink> connect_to_program(std::string& error);

struct SendOptions {
    std::optional<double> rate;  // messages per second; as fast as the input comes without one
    std::string file;            // standard input when empty
    bool recording = false;      // the input is a recording (--gravacao), sent at its own pace
};

// The command lines, as the sender shows them on a line it does not understand.
inline constexpr std::string_view SEND_USAGE =
    "uso: ffb_telemetry_send [--rate MENSAGENS_POR_SEGUNDO] [ARQUIVO]\n"
    "     ffb_telemetry_send --gravacao ARQUIVO.ffbrec\n"
    "     ffb_telemetry_send --help | --version\n";

// What --help prints: the usage, the stream's form, and every field the program takes from it
// (its own table of setters, so a field it learns is listed here with it) with the form of its
// values. Plain ASCII, for any console's code page.
std::string send_help();

// The command line after the program's name; nothing when it is not understood.
std::optional<SendOptions> parse_send_arguments(const std::vector<std::string>& arguments);

enum class SendResult {
    sent,
    input_failed,
    connection_lost,
    not_a_recording,
    newer_recording,
    broken_recording  // what came before the bad record was sent
};

// Copies the input into the connection. With a rate, the input is cut before every marker and
// one message is written every 1/rate seconds on a fixed schedule, so slow writes do not make
// the rate drift; the text after the last marker follows at the end.
SendResult send_telemetry(ByteSource& input, ByteSink& connection, Clock& clock,
                          std::optional<double> rate);

// Largest recording that is sent; the program's own stop at 64 MiB.
inline constexpr std::size_t MAX_SENT_RECORDING = 80 * 1024 * 1024;

// Reads a recording whole into `text` and checks that it is one this program plays: `sent` when
// it is, else why not. Done before connecting, since a connection alone stops a playback in the
// program and starts an armed recording.
SendResult read_recording(ByteSource& input, std::string& text);

// Sends the reads of a recording that read_recording took, each as one write at its recorded
// time since the start.
SendResult send_recording(std::string_view text, ByteSink& connection, Clock& clock);

}  // namespace ffb
