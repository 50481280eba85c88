#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>

#include "host/local_time.hpp"

namespace ffb {
namespace {

// The offset the C runtime gives, against the system's own zone settings at this moment.
TEST(LocalTime, TheOffsetNowIsTheSystemZonesBias) {
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = ::GetTimeZoneInformation(&zone);
    ASSERT_NE(kind, TIME_ZONE_ID_INVALID);
    LONG bias = zone.Bias;
    if (kind == TIME_ZONE_ID_DAYLIGHT)
        bias += zone.DaylightBias;
    else if (kind == TIME_ZONE_ID_STANDARD)
        bias += zone.StandardBias;
    EXPECT_EQ(utc_offset_at(static_cast<double>(std::time(nullptr))), -60L * bias);
}

}  // namespace
}  // namespace ffb
