#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ffb::testing {

// A folder of its own under the system's temporary folder, made when this is constructed and
// removed with everything in it when it is destroyed (read-only files included, which Windows
// would otherwise keep). `prefix` starts the folder's name and may hold non-ASCII letters.
class TempFolder {
  public:
    explicit TempFolder(const std::filesystem::path& prefix = "ffb_test_");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }
    // Writes `bytes` into the file `name` of the folder, replacing it; returns its path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;

  private:
    std::filesystem::path path_;
};

// The bytes of the file at `path`; empty when there is none.
std::string read_file(const std::filesystem::path& path);

}  // namespace ffb::testing
