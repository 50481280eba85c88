#pragma once

// Files that are not what they seem, planted where the program reads and writes its own, and a
// bound on calls that a planted file could block.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace ffb::testing {

// True when `call` returns within a generous bound. A call stuck on a FIFO is left blocked on
// its own thread, so that the test fails instead of hanging.
inline bool returns(std::function<void()> call) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([call = std::move(call), done] {
        call();
        done->set_value();
    }).detach();
    return returned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

enum class Planted { folder, fifo, dev_zero };

inline void plant(Planted kind, const std::filesystem::path& path) {
    switch (kind) {
        case Planted::folder:
            std::filesystem::create_directory(path);
            break;
        case Planted::fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Planted::dev_zero:
            std::filesystem::create_symlink("/dev/zero", path);
            break;
    }
}

}  // namespace ffb::testing
