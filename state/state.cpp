#include "state/state.hpp"

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace ffb {

State::State() {
    recompute_coefficients(*this);
}

PesoCoefficients peso_from_pct(int pct) {
    const double t = pct / 100.0;
    return {PESO_K_MIN + t * (PESO_K_MAX - PESO_K_MIN),
            PESO_MINFORCE_MIN + t * (PESO_MINFORCE_MAX - PESO_MINFORCE_MIN)};
}

double retorno_from_pct(int pct) {
    return DAMPING_MAX - (pct / 100.0) * (DAMPING_MAX - DAMPING_MIN);
}

namespace {
void store_peso_coefficients(State& state, int pct) {
    const PesoCoefficients peso = peso_from_pct(pct);
    state.K.store(peso.K);
    state.MIN_FORCE.store(peso.MIN_FORCE);
}
}  // namespace

void recompute_coefficients(State& state) {
    store_peso_coefficients(state, state.peso_pct.load());
    state.K_VEL.store(retorno_from_pct(state.retorno_pct.load()));
}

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

void store_slider(State& state, const SliderKey& key, int pct) {
    (state.*key.cell).store(pct);
    if (key.cell == &State::peso_pct) {
        store_peso_coefficients(state, pct);
    } else if (key.cell == &State::retorno_pct) {
        state.K_VEL.store(retorno_from_pct(pct));
    }
}

}  // namespace ffb
