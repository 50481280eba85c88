#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ffb/wheel_lifecycle.hpp"
#include "tests/support/ffb_rig.hpp"
#include "tests/support/rim_model.h"

namespace ffb::testing {

// A game as the wheel feels it: none, or a vehicle at a speed with its engine on or off.
struct Drive {
    bool connected = false;
    double speed = 0.0;
    bool engine = true;
};

// A rim let go off centre, with the settings in force and the wheel's own.
struct Release {
    const RimKind* kind;
    double degrees;
    Drive drive{};
    int retorno = 86;
    int peso = 15;
    int max_force = 100;
    bool min_force_measured = false;  // the rim's own breakaway, rounded up, as its owner sets it
    bool stabilised = true;           // false: the force as it was before the stabiliser
    int tick_rate = 125;              // the wheel's updates a second
};

// What the rim did in the 4 s after it was let go, tick by tick.
struct Settling {
    std::vector<double> angles;  // degrees
    std::vector<double> times;   // seconds since the release, of each angle
    double overshoot = 0.0;      // degrees past the centre, at the most
    double last_swing = 0.0;     // degrees from one end to the other over the last second
    // Seconds until the rim stays within 2 degrees of where it ends, slower than 2 degrees a
    // second... or none.
    std::optional<double> settled_after;
};

inline std::string describe(const Release& r) {
    std::ostringstream text;
    text << r.kind->name << " let go at " << r.degrees << " deg";
    if (r.drive.connected)
        text << ", driving at " << r.drive.speed << (r.drive.engine ? " engine on" : " engine off");
    text << ", retorno " << r.retorno << ", peso " << r.peso << ", max_force " << r.max_force
         << (r.min_force_measured ? ", min_force measured" : "");
    return text.str();
}

// A force-feedback worker on a fake clock whose wheel has a rim: held still through the
// start-up sweep and while the force glides to the vehicle's, then let go for 4 s of ticks.
class RimRig {
  public:
    explicit RimRig(const Release& r) : release_(r) {
        rig.wheel.mount_rim(*r.kind, 0.0, rig.clock);
        rim_hold(&rim(), 0.0, 0.0, rig.clock.monotonic());
        std::ostringstream out;
        ffb_start(rig.worker, out);
        rig.worker.tick->stabilised = r.stabilised;
        rig.settings.change([&r](SettingValues& values) {
            values.retorno_pct = r.retorno;
            values.peso_pct = r.peso;
        });
        const int min_force =
            r.min_force_measured ? static_cast<int>(std::ceil(rim_breakaway_percent(&rim()))) : 0;
        rig.actions.change_wheel_settings([&](WheelSettings& s) {
            s.response.max_force = r.max_force;
            s.response.min_force = min_force;
            s.tick_rate = r.tick_rate;
        });
        if (r.drive.connected)
            connect(r.drive);
    }

    Rim& rim() { return *rig.wheel.rim; }

    // Ticks for `seconds`, a game's values arriving all the while; `each` after every tick.
    template <typename Each>
    void run(double seconds, Each&& each) {
        const double until = rig.clock.monotonic() + seconds - 1e-9;
        std::ostringstream out;
        while (rig.clock.monotonic() < until) {
            rig.state.values_arrived_at.store(rig.clock.monotonic());
            ffb_step(rig.worker, out);
            if (uneven_ticks) {
                // Up to 4 ms more after each pause, as a loaded machine or Wine's timers give.
                seed_ = seed_ * 1103515245u + 12345u;
                rig.clock.advance((seed_ >> 16) % 4001 * 1e-6);
            }
            each();
        }
    }
    void run(double seconds) {
        run(seconds, [] {});
    }

    Settling let_go() {
        rim_hold(&rim(), release_.degrees, 0.0, rig.clock.monotonic());
        run(2.5);  // the glide after the connection and the settings
        rim_let_go(&rim(), rig.clock.monotonic());
        Settling s;
        const double released = rig.clock.monotonic();
        run(4.0, [&] {
            s.angles.push_back(rim_degrees(&rim()));
            s.times.push_back(rig.clock.monotonic() - released);
        });
        const double side = release_.degrees > 0 ? 1.0 : -1.0;
        for (const double a : s.angles)
            s.overshoot = std::max(s.overshoot, -side * a);
        const auto last = s.angles.begin() +
                          (std::lower_bound(s.times.begin(), s.times.end(), s.times.back() - 1.0) -
                           s.times.begin());
        const auto [low, high] = std::minmax_element(last, s.angles.end());
        s.last_swing = *high - *low;
        // Still: within 2 degrees of the end from here on.
        std::size_t settled = s.angles.size();
        while (settled > 0 && std::abs(s.angles[settled - 1] - s.angles.back()) <= 2.0)
            --settled;
        if (settled < s.angles.size() - 1)
            s.settled_after = s.times[settled];
        return s;
    }

    FfbRig rig;
    bool uneven_ticks = false;

  private:
    void connect(const Drive& drive) {
        State& state = rig.state;
        state.connection_epoch.begin_write();
        state.game_connected.store(true);
        state.speed.store(drive.speed);
        state.engine_started.store(drive.engine);
        state.rpm.store(drive.engine ? 1500.0 : 0.0);
        state.gear.store(drive.speed > 0 ? 3 : 0);
        state.mass.store(9.5);
        state.total_mass.store(9.5);
        state.is_on_field.store(true);
        state.connection_epoch.end_write();
    }

    Release release_;
    unsigned seed_ = 1;
};

}  // namespace ffb::testing
