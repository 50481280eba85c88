// Rims with mass let go off centre, with no game and the start values, on the fake clock: the
// force as the program sends it beside the same force without the stabiliser, and the minimum
// force each kind measures beside the rule that waited for 656 units of turn. Simulated time, so
// the figures are the same on any machine.
//   build/linux/bench/rim_release

#include <cmath>
#include <cstdio>
#include <string>

#include "ffb/min_force_measure.hpp"
#include "tests/support/rim_release.hpp"

namespace {

using ffb::testing::Release;
using ffb::testing::RimRig;
using ffb::testing::Settling;

std::string seconds(const Settling& s) {
    char text[32];
    if (s.settled_after)
        std::snprintf(text, sizeof text, "%.2f s", *s.settled_after);
    else
        std::snprintf(text, sizeof text, "never");
    return text;
}

// The earlier rule: 0.1 % of full scale more each 8 ms tick until the rim has turned 656 units,
// each way, the larger rounded up.
int measured_by_turn(const RimKind& kind) {
    double found[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        Rim rim;
        rim_init(&rim, &kind, 0.0, 0.0);
        rim_set_gain(&rim, 60);
        const int from = rim_axis(&rim);
        for (int step = 1; step <= 400; ++step) {
            const double now = step * 0.008;
            rim_advance(&rim, now);
            if (std::abs(rim_axis(&rim) - from) >= 656) {
                found[side] = (step - 1) / 10.0;
                break;
            }
            const double level = step / 1000.0 * 32767 * (side == 0 ? 1 : -1);
            rim_set_level(&rim, level, now);
        }
    }
    return static_cast<int>(std::ceil(std::max(found[0], found[1]) - 1e-9));
}

int measured_now(const RimKind& kind) {
    Rim rim;
    rim_init(&rim, &kind, 0.0, 0.0);
    rim_set_gain(&rim, 60);
    ffb::MinForceMeasure measure(100, 0.0);
    for (double now = 0.0; !measure.over(); now += 0.008) {
        rim_advance(&rim, now);
        rim_set_level(&rim, measure.step(rim_axis(&rim), now), now);
    }
    return measure.outcome() == ffb::MeasureOutcome::found ? measure.min_force() : -1;
}

}  // namespace

int main() {
    std::printf(
        "| kind | let go at | updates a second | settled (before / now) | overshoot "
        "(before / now) | swing in the last second (before / now) |\n"
        "|---|---|---|---|---|---|\n");
    for (const RimKind* kind : {&RIM_GEAR, &RIM_BELT, &RIM_DIRECT, &RIM_DIRECT_LIGHT}) {
        const bool floor = kind == &RIM_GEAR || kind == &RIM_BELT;
        for (const double degrees : {30.0, 90.0}) {
            for (const int rate : {125, 500}) {
                Release before{kind, degrees, {}, 86, 15, 100, floor, false, rate};
                Release now = before;
                now.stabilised = true;
                const Settling b = RimRig(before).let_go();
                const Settling n = RimRig(now).let_go();
                std::printf(
                    "| %s | %.0f deg | %d | %s / %s | %.1f deg (%.0f %%) / %.1f deg (%.0f "
                    "%%) | %.2f deg / %.2f deg |\n",
                    kind->name, degrees, rate, seconds(b).c_str(), seconds(n).c_str(), b.overshoot,
                    100 * b.overshoot / degrees, n.overshoot, 100 * n.overshoot / degrees,
                    b.last_swing, n.last_swing);
            }
        }
    }
    std::printf(
        "\n| kind | breakaway | measured by 656 units of turn | measured now |\n"
        "|---|---|---|---|\n");
    for (const RimKind* kind : {&RIM_GEAR, &RIM_BELT, &RIM_DIRECT, &RIM_DIRECT_LIGHT}) {
        Rim rim;
        rim_init(&rim, kind, 0.0, 0.0);
        rim_set_gain(&rim, 60);
        const double breakaway = rim_breakaway_percent(&rim);
        const int old_rule = measured_by_turn(*kind);
        const int now = measured_now(*kind);
        std::printf("| %s | %.2f %% | %d %% (%+.2f) | %d %% (%+.2f) |\n", kind->name, breakaway,
                    old_rule, old_rule - breakaway, now, now - breakaway);
    }
    return 0;
}
