#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

// Truncation toward zero that saturates instead of overflowing: huge values give the
// int64 limits, NaN gives 0.
inline int64_t saturatingInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// a − b, held at the int64 limits instead of overflowing.
inline int64_t saturatingSubtract(int64_t a, int64_t b) {
    int64_t result = 0;
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace platform
