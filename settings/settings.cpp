/*
 * Maps slider percentages linearly onto force coefficients, which the Settings constructor derives
 * from its already initialised base values.
 */
#include "settings/settings.hpp"

namespace ffb {

PesoCoefficients peso_from_pct(int pct) {
    const double t = pct / 100.0;
    return {PESO_K_MIN + t * (PESO_K_MAX - PESO_K_MIN),
            PESO_MINFORCE_MIN + t * (PESO_MINFORCE_MAX - PESO_MINFORCE_MIN)};
}

double retorno_from_pct(int pct) {
    // Runs downwards: 0 gives 0.18, 50 gives 0.11, 100 gives 0.04.
    return DAMPING_MAX - (pct / 100.0) * (DAMPING_MAX - DAMPING_MIN);
}

Settings::Settings(const SettingValues& values)
    : SettingValues(values),
      K(peso_from_pct(peso_pct).K),
      MIN_FORCE(peso_from_pct(peso_pct).MIN_FORCE),
      K_VEL(retorno_from_pct(retorno_pct)) {}

}  // namespace ffb
