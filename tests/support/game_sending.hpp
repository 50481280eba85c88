#pragma once

#include <limits>

#include "state/state.hpp"

namespace ffb::testing {

// The record as a connected game keeps it, its values arriving all along: what a test then
// writes into the record is what the force is computed from, as from a game's. Called before
// the wheel's ticks begin, since a tick that sees no game takes the record for the start values.
inline void game_sending(State& state) {
    state.game_connected.store(true);
    // Values "arrive" at every moment the test's clock can show: the stream never stalls.
    state.values_arrived_at.store(std::numeric_limits<double>::infinity());
}

}  // namespace ffb::testing
