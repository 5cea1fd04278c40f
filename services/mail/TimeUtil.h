#pragma once
#include <cstdint>
#include <string>

class TimeUtil {
public:
    TimeUtil() = delete;
    // "yy/MM/dd HH:mm" of the moment `seconds` after 1970-01-01 00:00 UTC, in the local time
    // zone; "" for a moment the calendar cannot show.
    static std::string descFromTimeStamp(int64_t seconds);
};
