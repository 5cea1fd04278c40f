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

}  // namespace platform
