/*
 * Formats a seconds timestamp as two-digit year, month, day, hour and minute in local time.
 */
#include "services/mail/TimeUtil.h"

#include <ctime>

std::string TimeUtil::descFromTimeStamp(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "";
    char text[64];
    size_t n = std::strftime(text, sizeof text, "%y/%m/%d %H:%M", &local);
    return std::string(text, n);
}
