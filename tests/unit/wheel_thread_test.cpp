#include "ffb/wheel_thread.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace ffb {
namespace {

// A call from another thread than the force worker's races its ticks on the device: a debug
// build stops at the call itself.
TEST(WheelThread, OnceTakenOnlyItsOwnThreadPasses) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds check nothing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WheelThread thread;
    std::thread([&thread] { thread.check(); }).join();  // nothing owned before init()
    thread.take();
    thread.check();
    EXPECT_DEATH(std::thread([&thread] { thread.check(); }).join(),
                 "only from the force-feedback worker");
}

}  // namespace
}  // namespace ffb
