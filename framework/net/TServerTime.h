#pragma once
#include <cstdint>

#include "engine/datetime/DateTime.h"

namespace prelude {

// Server ticks (milliseconds since 1970-01-01 UTC) against client ticks (the date-time's
// 100-nanosecond ticks), and the offset between the device clock and the server clock.
class TServerTime {
public:
    static const DateTime baseTime;
    static std::int64_t serverTimeDelta;
    static constexpr std::int32_t DailyRefreshTime = 6;
    static constexpr std::int32_t secondPerMinute = 60;
    static constexpr std::int32_t secondPerHour = 3600;
    static constexpr std::int32_t secondPerDay = 86400;
    static constexpr std::int32_t msPerMinute = 60000;
    static constexpr std::int32_t msPerHour = 3600000;
    static constexpr std::int32_t msPerDay = 86400000;

    // std::out_of_range when the result does not fit in 64 bits.
    static std::int64_t ToClientTicks(std::int64_t serverTicks);
    // Truncated toward zero, before 1970 as well.
    static std::int64_t ToServerTicks(std::int64_t clientTicks);
    // Local times are taken to UTC first; an unspecified one is logged and used as it is.
    static std::int64_t ToServerTicks(DateTime time);
    static DateTime FromServerTicksToUtc(std::int64_t serverTicks);
    static DateTime FromServerTicksToLocal(std::int64_t serverTicks);
    static DateTime FromClientTicksToUtc(std::int64_t clientTicks);
    static DateTime FromClientTicksToLocal(std::int64_t clientTicks);
    // The same calendar day in the device's time zone.
    static bool IsSameDay(DateTime a, DateTime b);
    static void SetServerTimeDelta(std::int64_t serverTime);
    static std::int64_t getCurServerTimeTicks();
    static DateTime getCurrentTime();
};

}  // namespace prelude
