// Arbitrary contents of config.json, loaded at start, then saved and loaded again.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.hpp"
#include "settings/settings_file.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

// One folder for the whole run; removed when the run ends.
const std::filesystem::path& scratch_folder() {
    static const ffb::testing::TempFolder folder("ffb_fuzz_");
    return folder.path();
}

// Limits are inclusive, and the same check serves the general values and each profile's.
void check_values(const ffb::SettingValues& values) {
    for (const ffb::SliderKey& key : ffb::SLIDER_KEYS) {
        const int value = values.*key.member;
        FUZZ_CHECK(value >= key.min && value <= key.max);
    }
}

void check_consistent(const ffb::SettingsStore& settings) {
    const ffb::SettingsDocument document = settings.document();
    check_values(document.general);
    for (const ffb::VehicleProfile& profile : document.profiles) {
        check_values(profile.values);
        // Profiles must hold every effect switch as a boolean; for the general values only the
        // sliders are checked.
        for (const ffb::SwitchKey& key : ffb::EFFECT_SWITCH_KEYS)
            FUZZ_CHECK((profile.values.*key.member).value().is_boolean());
    }
    FUZZ_CHECK(document.profiles.size() <= ffb::MAX_PROFILES);
    const ffb::Settings& in_force = *settings.in_force();
    // The coefficients are derived from percentages, so recomputing them must give the stored
    // values; exact comparison works because the same function gets the same input.
    const ffb::PesoCoefficients peso = ffb::peso_from_pct(in_force.peso_pct);
    FUZZ_CHECK(in_force.K == peso.K);
    FUZZ_CHECK(in_force.MIN_FORCE == peso.MIN_FORCE);
    FUZZ_CHECK(in_force.K_VEL == ffb::retorno_from_pct(in_force.retorno_pct));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path config_path = scratch_folder() / "config.json";
    {
        // Binary mode keeps the bytes unaltered, truncation removes a longer earlier input, and
        // the scope closes the file before it is loaded.
        std::ofstream file(config_path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Malformed contents must still produce settings: an exception escaping from here would end
    // the run as a crash.
    const ffb::SettingsStore settings(ffb::ConfigFile(config_path).load());
    check_consistent(settings);

    // What was taken survives a save and a reload unchanged.
    ffb::ConfigFile(config_path).save(settings);
    const ffb::SettingsStore reloaded(ffb::ConfigFile(config_path).load());
    check_consistent(reloaded);
    // The comparison is between the two loaded documents, not with the input bytes, which need not
    // be valid settings.
    FUZZ_CHECK(ffb::config_snapshot(reloaded.document()) ==
               ffb::config_snapshot(settings.document()));
    return 0;
}
