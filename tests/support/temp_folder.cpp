/*
 * Makes a randomly named folder for a test, writes and reads files in it byte for byte, and
 * removes it all at the end. The constructor settles path_ once, and the other members build on
 * it.
 */
#include "tests/support/temp_folder.hpp"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ffb::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder(const fs::path& prefix) {
    std::random_device device;
    // The clock too, in case the device repeats itself from run to run.
    std::mt19937_64 random(
        (std::uint64_t{device()} << 32 | device()) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const fs::path parent = fs::temp_directory_path();
    // A name that another run already took is passed over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path name = prefix;
        name += std::to_string(random());
        // Tests and claims the name in one step: false means the folder was already there, while
        // other failures throw.
        if (fs::create_directory(parent / name)) {
            path_ = parent / name;
            return;
        }
    }
    throw std::runtime_error("no free temporary folder name under " + parent.string());
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Rights are added to an entry before the iterator moves on, so a folder a test has closed is
    // opened before the walk enters it. Errors go into a code because a destructor must not throw.
    for (auto entry = fs::recursive_directory_iterator(path_, ignored);
         entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
        fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

fs::path TempFolder::write(const fs::path& name, std::string_view bytes) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string read_file(const fs::path& path) {
    // Binary, as in write, so that Windows translates no line ends.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace ffb::testing
