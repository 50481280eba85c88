#include "host/version.hpp"

namespace ffb {

// Given to this file alone by the build, so a new version rebuilds one file.
std::string_view program_version() {
    return FFB_VERSION;
}

}  // namespace ffb
