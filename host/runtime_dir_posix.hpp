#pragma once

#include <filesystem>
#include <string>

namespace ffb {

// The runtime folder where XDG_RUNTIME_DIR is unset: `dir`, or empty with the reason in
// `refusal`, in the words standard error tells the user.
struct RuntimeDirChoice {
    std::filesystem::path dir;
    std::string refusal;
};

// `<run_user>/<uid>` when that folder is the user's own and no one else may write in it;
// otherwise `<tmp>/ffb_tray-<uid>`, created with mode 0700 and refused when someone else made
// it or may reach into it. The roots are /run/user and /tmp outside the tests.
RuntimeDirChoice choose_runtime_dir(const std::filesystem::path& run_user,
                                    const std::filesystem::path& tmp, unsigned uid);

}  // namespace ffb
