#include "state/state.hpp"

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace ffb {

void store_live_constant(State& state, const LiveKey& key, const LiveConstant& value) {
    // The registry gives every constant its key's type: the alternatives match by position.
    std::visit(
        [&state](auto member, auto constant) {
            using Value = decltype((state.*member).load());
            using Constant =
                std::conditional_t<std::is_same_v<Value, std::string>, std::string_view, Value>;
            if constexpr (std::is_same_v<decltype(constant), Constant>)
                (state.*member).store(Value(constant));
        },
        key.cell, value);
}

}  // namespace ffb
