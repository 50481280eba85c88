/*
 * Checks utc_offset_at against zones with known offsets, one of them on both sides of summer time.
 * Each case first builds a Zone, which sets the process's TZ and has tzset reread it; its
 * destructor restores the old value before the next case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "host/local_time.hpp"

namespace ffb {
namespace {

// Sets TZ for the test's length and gives back what the process had.
class Zone {
  public:
    explicit Zone(const char* zone) {
        // Copied into a string, because the setenv below may overwrite or free what getenv points
        // to.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~Zone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::optional<std::string> old_;
};

TEST(LocalTime, TheOffsetIsTheZonesAtThatMomentSummerTimeIncluded) {
    const struct {
        const char* zone;
        double time;
        long offset;
    } cases[] = {
        {"UTC", 1797589800.0, 0},
        {"America/Sao_Paulo", 1797589800.0, -3 * 3600},
        // Berlin in December, then in July.
        {"Europe/Berlin", 1797589800.0, 3600},
        {"Europe/Berlin", 1784000000.0, 2 * 3600},
        {"Asia/Kolkata", 1797589800.0, 5 * 3600 + 1800},
    };
    for (const auto& c : cases) {
        const Zone zone(c.zone);
        EXPECT_EQ(utc_offset_at(c.time), c.offset) << c.zone << " " << c.time;
    }
}

}  // namespace
}  // namespace ffb
