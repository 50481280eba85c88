/*
 * Runs percentage_from_json over a table of JSON values, each with the whole percentage it must
 * give, or nullopt where there is none.
 */
#include <gtest/gtest.h>

#include <limits>

#include "settings/percentage.hpp"

namespace ffb {
namespace {

TEST(PercentageFromJson, ConvertsAndClamps) {
    struct Case {
        Json value;
        std::optional<int> expected;
    };
    // Fractions are cut, not rounded: 99.99 gives 99. The largest 64-bit unsigned value must give
    // 100; passed through a signed type it would turn into -1 and end as 0. Text has to be a whole
    // number, so "40.5" gives nothing although the number 57.9 gives 57.
    const Case cases[] = {
        {Json(40), 40},
        {Json(150), 100},
        {Json(-5), 0},
        {Json(-3), 0},
        {Json(std::numeric_limits<std::uint64_t>::max()), 100},
        {Json(57.9), 57},
        {Json(-0.5), 0},
        {Json(99.99), 99},
        {Json(true), 1},
        {Json(false), 0},
        {Json("33"), 33},
        {Json("40"), 40},
        {Json("  +12\t"), 12},
        {Json(" -7 "), 0},
        {Json("99999999999999999999999"), 100},
        {Json("40.5"), std::nullopt},
        {Json("50,5"), std::nullopt},
        {Json("1e2"), std::nullopt},
        {Json(""), std::nullopt},
        {Json("+"), std::nullopt},
        {Json("4 0"), std::nullopt},
        {Json(nullptr), std::nullopt},
        {Json::array({50}), std::nullopt},
        {Json{{"v", 50}}, std::nullopt},
        {Json(std::numeric_limits<double>::infinity()), std::nullopt},
        {Json(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(percentage_from_json(c.value), c.expected);
    }
}

}  // namespace
}  // namespace ffb
