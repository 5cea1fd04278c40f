/*
 * Checks that saturatingSubtract returns a - b clamped to the int64_t range. A result above the
 * largest value gives kMax, and one below the smallest gives kMin.
 */
#include "platform/foundation/Numeric.h"

#include <gtest/gtest.h>

#include <limits>

namespace numeric_test {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(Numeric, SubtractionHoldsAtTheLimitsInsteadOfOverflowing) {
    struct Case {
        int64_t a, b, out;
    } cases[] = {
        {100, 30, 70},      {30, 100, -70},       {kMax, -1, kMax},    {kMax, kMin, kMax}, {kMin, 1, kMin},
        {kMin, kMax, kMin}, {-1, kMax, kMin},     {kMax, kMax, 0},     {kMin, kMin, 0},    {0, kMin, kMax},
        {-1, kMin, kMax},   {kMax - 1, -1, kMax}, {kMin + 1, 1, kMin},
    };
    // Each failure prints its operands. For example, kMin - 1 would fall below kMin, so it is
    // expected to give kMin.
    for (const auto& c : cases) EXPECT_EQ(platform::saturatingSubtract(c.a, c.b), c.out) << c.a << " - " << c.b;
}

}  // namespace numeric_test
