/*
 * Appends sixteen zero-padded hex digits to the target's whole name, so both share a folder: a.txt
 * with 255 gives a.txt.00000000000000ff.tmp.
 */
#include "host/file_replace.hpp"

#include <cstdio>

namespace ffb {

std::filesystem::path temporary_path_beside(const std::filesystem::path& target,
                                            std::uint64_t random) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random));
    std::filesystem::path temporary = target;
    temporary += suffix;
    return temporary;
}

}  // namespace ffb
