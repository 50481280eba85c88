#pragma once

#include <string_view>

namespace ffb {

struct FfbWorker;

// What the player reads when a measurement of the minimum force fails.
inline constexpr std::string_view MEASURE_NOT_MOVED =
    "O volante nao se moveu: solte o volante e tente de novo";
inline constexpr std::string_view MEASURE_TOO_LONG =
    "A medicao passou de 15 s: solte o volante e tente de novo";
inline constexpr std::string_view MEASURE_SWITCHED_OFF =
    "Force feedback desligado: ligue o FFB ativo e tente de novo";
inline constexpr std::string_view MEASURE_WHEEL_LOST = "Volante desconectado durante a medicao";
inline constexpr std::string_view MEASURE_NO_WHEEL = "Nenhum volante em uso";
inline constexpr std::string_view MEASURE_HELD = "Solte o volante e tente de novo";

// The page asked for a measurement of the wheel's minimum force: it starts, in place of the
// ticks, unless the master switch is off.
void start_measure(FfbWorker& worker, double now);

// One tick of the measurement, in place of the normal tick; once over, what it found is stored
// as the wheel's minimum force and the ticks resume.
void measure_tick(FfbWorker& worker);

// The measurement ends as failed with `message` (the wheel lost, the master switch off).
void fail_measure(FfbWorker& worker, std::string_view message);

}  // namespace ffb
