// Rims with mass let go off centre, with no game and the start values, on the fake clock: the
// force as the program sends it beside the same force without the stabiliser, and the minimum
// force each kind measures beside the rule that waited for 656 units of turn. Then the starting
// values of each "Tipo de volante" on its rims, beside the start values and beside other rates,
// curves and limits. Simulated time, so the figures are the same on any machine.
//   build/linux/bench/rim_release

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "ffb/min_force_measure.hpp"
#include "settings/wheel_kinds.hpp"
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

// The worst of a rim's releases, from 30 and 90 degrees, with no game and driving at 50 km/h
// with the engine on, under the wheel's response and rate as `edit` leaves them.
struct Worst {
    std::optional<double> settled = 0.0;  // none: one release never settled
    double overshoot = 0.0;               // percent of the release angle
    double rest = 0.0;                    // degrees from the centre where it ended
};

template <typename Edit>
Worst worst_release(const RimKind& kind, Edit&& edit) {
    Worst worst;
    for (const double degrees : {30.0, 90.0}) {
        for (const ffb::testing::Drive drive :
             {ffb::testing::Drive{}, ffb::testing::Drive{true, 50.0, true}}) {
            RimRig rig(Release{&kind, degrees, drive});
            rig.rig.actions.change_wheel_settings(edit);
            const Settling s = rig.let_go();
            if (!s.settled_after)
                worst.settled.reset();
            else if (worst.settled)
                worst.settled = std::max(*worst.settled, *s.settled_after);
            worst.overshoot = std::max(worst.overshoot, 100 * s.overshoot / degrees);
            worst.rest = std::max(worst.rest, std::abs(s.angles.back()));
        }
    }
    return worst;
}

std::string worst_text(const Worst& w) {
    char text[96];
    if (w.settled)
        std::snprintf(text, sizeof text, "%.2f s, %.0f %%, %.1f deg", *w.settled, w.overshoot,
                      w.rest);
    else
        std::snprintf(text, sizeof text, "never, %.0f %%, %.1f deg", w.overshoot, w.rest);
    return text;
}

// The kind of wheel a rim is, as its owner would choose it on the page.
const ffb::WheelKind& kind_of(const RimKind& rim) {
    const char* key = &rim == &RIM_GEAR   ? "engrenagem"
                      : &rim == &RIM_BELT ? "correia"
                                          : "direct_drive";
    return *ffb::find_wheel_kind(key);
}

// Newton metres at full scale through the device gain of 60 and the response's limit.
double full_scale_torque(const RimKind& rim, const ffb::WheelResponse& response) {
    return rim.peak_torque * 0.6 * response.max_force / 100.0;
}

void starting_values() {
    const RimKind* rims[] = {&RIM_GEAR, &RIM_BELT, &RIM_DIRECT, &RIM_DIRECT_LIGHT};
    const double belt_full = full_scale_torque(RIM_BELT, ffb::WheelResponse{});
    std::printf(
        "\n| rim | kind | measured minimum | kind's min_force | full scale at the kind's "
        "max_force | × a belt wheel's full scale |\n|---|---|---|---|---|---|\n");
    for (const RimKind* rim : rims) {
        const ffb::WheelKind& kind = kind_of(*rim);
        const double torque = full_scale_torque(*rim, kind.response);
        std::printf("| %s | %s | %d %% | %d %% | %.1f N m (%d %%) | %.2f |\n", rim->name,
                    std::string(kind.key).c_str(), measured_now(*rim), kind.response.min_force,
                    torque, kind.response.max_force, torque / belt_full);
    }

    std::printf(
        "\nWorst of four releases (30 and 90 deg, no game and 50 km/h): settled, overshoot, "
        "where it rests\n\n| rim | start values, 125 | kind's values, 125 | 250 | 500 |\n"
        "|---|---|---|---|---|\n");
    for (const RimKind* rim : rims) {
        const ffb::WheelKind& kind = kind_of(*rim);
        std::string row = "| " + std::string(rim->name) + " | " +
                          worst_text(worst_release(
                              *rim, [](ffb::WheelSettings& s) { s = ffb::WheelSettings{}; }));
        for (const int rate : {125, 250, 500}) {
            row += " | " + worst_text(worst_release(*rim, [&](ffb::WheelSettings& s) {
                       s.start_from(kind);
                       s.tick_rate = rate;
                   }));
        }
        std::printf("%s |\n", row.c_str());
    }

    std::printf(
        "\nThe kind's values with another curve, at the kind's rate\n\n| rim | curve 70 | 100 | "
        "130 |\n|---|---|---|---|\n");
    for (const RimKind* rim : rims) {
        const ffb::WheelKind& kind = kind_of(*rim);
        std::string row = "| " + std::string(rim->name);
        for (const int curve : {70, 100, 130}) {
            row += " | " + worst_text(worst_release(*rim, [&](ffb::WheelSettings& s) {
                       s.start_from(kind);
                       s.response.curve = curve;
                   }));
        }
        std::printf("%s |\n", row.c_str());
    }

    std::printf(
        "\nThe direct drive's values with another force limit: full scale, and the worst "
        "release\n\n| rim | max_force 40 | 50 | 60 | 100 |\n|---|---|---|---|---|\n");
    for (const RimKind* rim : {&RIM_DIRECT, &RIM_DIRECT_LIGHT}) {
        const ffb::WheelKind& kind = kind_of(*rim);
        std::string row = "| " + std::string(rim->name);
        for (const int limit : {40, 50, 60, 100}) {
            char torque[32];
            std::snprintf(torque, sizeof torque, "%.1f N m; ",
                          full_scale_torque(*rim, ffb::WheelResponse{.max_force = limit}));
            row += " | " + std::string(torque) +
                   worst_text(worst_release(*rim, [&](ffb::WheelSettings& s) {
                       s.start_from(kind);
                       s.response.max_force = limit;
                   }));
        }
        std::printf("%s |\n", row.c_str());
    }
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
    starting_values();
    return 0;
}
