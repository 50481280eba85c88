// Arbitrary contents of config.json, loaded at start, then saved and loaded again.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.hpp"
#include "settings/settings.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

// One folder for the whole run; removed when the run ends.
const std::filesystem::path& scratch_folder() {
    static const ffb::testing::TempFolder folder("ffb_fuzz_");
    return folder.path();
}

void check_consistent(const ffb::State& state) {
    FUZZ_CHECK(state.enabled.load());  // never taken from the file
    for (const ffb::SliderKey& key : ffb::SLIDER_KEYS) {
        const int pct = (state.*key.cell).load();
        FUZZ_CHECK(pct >= 0 && pct <= 100);
    }
    const ffb::PesoCoefficients peso = ffb::peso_from_pct(state.peso_pct.load());
    FUZZ_CHECK(state.K.load() == peso.K);
    FUZZ_CHECK(state.MIN_FORCE.load() == peso.MIN_FORCE);
    FUZZ_CHECK(state.K_VEL.load() == ffb::retorno_from_pct(state.retorno_pct.load()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path config_path = scratch_folder() / "config.json";
    {
        std::ofstream file(config_path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ffb::State state;
    ffb::load_config(state, config_path);
    check_consistent(state);

    // What was taken survives a save and a reload unchanged.
    ffb::save_config(state, config_path);
    ffb::State reloaded;
    ffb::load_config(reloaded, config_path);
    check_consistent(reloaded);
    FUZZ_CHECK(ffb::config_snapshot(reloaded) == ffb::config_snapshot(state));
    return 0;
}
