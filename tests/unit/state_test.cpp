#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "state/state.hpp"

namespace ffb {
namespace {

using Read = std::variant<double, std::int64_t, bool, std::string>;

Read read(const State& state, const LiveKey& key) {
    return with_live_cell(state, key, [](const auto& cell) { return Read(cell.load()); });
}

// A constant of the key's own type that no key starts with, different for every key.
LiveConstant changed_value(const LiveKey& key, int n) {
    switch (key.kind) {
        case LiveKind::real:
        case LiveKind::positive_real:
            return 1000.5 + n;
        case LiveKind::integer:
            return std::int64_t{1000 + n};
        case LiveKind::boolean:
            return !std::get<bool>(read(State(), key));
        case LiveKind::text:
            return key.name;  // a view of the registry's own name outlives the call
    }
    return 0.0;
}

Read as_read(const LiveConstant& value) {
    return std::visit(
        [](auto constant) -> Read {
            if constexpr (std::is_same_v<decltype(constant), std::string_view>)
                return std::string(constant);
            else
                return constant;
        },
        value);
}

// A constant of another type than the key's cell would be dropped without a word; a key whose
// cell were another key's would take that key's value.
TEST(State, EveryKeyKeepsAConstantOfItsOwnTypeInACellOfItsOwn) {
    State state;
    int n = 0;
    for (const LiveKey& key : LIVE_KEYS)
        store_live_constant(state, key, changed_value(key, n++));
    n = 0;
    for (const LiveKey& key : LIVE_KEYS) {
        SCOPED_TRACE(std::string(key.name));
        const Read expected = as_read(changed_value(key, n++));
        EXPECT_EQ(read(state, key), expected);
        EXPECT_NE(read(State(), key), expected);
    }
}

TEST(State, TheStreamCountsAsStalledFromHalfASecondWithoutAValue) {
    State state;
    state.values_arrived_at.store(100.0);
    const struct {
        double now;
        bool stalled;
    } cases[] = {
        {100.0, false},
        {100.0 + TELEMETRY_STALL_SECONDS - 0.001, false},
        {100.0 + TELEMETRY_STALL_SECONDS, true},
        {160.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(values_stalled(state, c.now), c.stalled);
    }
}

// A reader that brackets its reads sees a group being written, and one written meanwhile.
TEST(State, TheConnectionEpochTellsAReaderOfAGroupWrittenDuringItsReads) {
    State state;
    const std::uint64_t before = state.connection_epoch.open_read();
    EXPECT_FALSE(ConnectionEpoch::is_writing(before));
    {
        const NewConnectionValues group(state.connection_epoch);
        EXPECT_TRUE(ConnectionEpoch::is_writing(state.connection_epoch.open_read()));
    }
    const std::uint64_t after = state.connection_epoch.close_read();
    EXPECT_FALSE(ConnectionEpoch::is_writing(after));
    EXPECT_NE(after, before);
    EXPECT_EQ(state.connection_epoch.open_read(), state.connection_epoch.close_read());
}

}  // namespace
}  // namespace ffb
