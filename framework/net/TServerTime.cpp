/*
 * Converts between server milliseconds and client ticks, and estimates the server's current time
 * from the device clock. SetServerTimeDelta stores the difference between a server time and the
 * device clock; getCurServerTimeTicks adds it back to the clock whenever the time is asked. Until
 * it is set the offset is zero and the device clock is used as it stands.
 */
#include "framework/net/TServerTime.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"

namespace prelude {

const DateTime TServerTime::baseTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
std::int64_t TServerTime::serverTimeDelta = 0;

namespace {
StaticReset reset([] { TServerTime::serverTimeDelta = 0; });
}

std::int64_t TServerTime::ToClientTicks(std::int64_t serverTicks) {
    std::int64_t scaled = 0, ticks = 0;
    // Checks both steps, since signed overflow is undefined in C++. For 1000 server ticks the
    // product is 10,000,000 client ticks, which is then added to the ticks of 1970.
    if (__builtin_mul_overflow(serverTicks, DateTime::TicksPerMillisecond, &scaled) ||
        __builtin_add_overflow(scaled, baseTime.Ticks(), &ticks))
        throw std::out_of_range("server ticks " + std::to_string(serverTicks) + " are outside the client tick range");
    return ticks;
}

std::int64_t TServerTime::ToServerTicks(std::int64_t clientTicks) {
    std::int64_t since = 0;
    if (__builtin_sub_overflow(clientTicks, baseTime.Ticks(), &since))
        throw std::out_of_range("client ticks " + std::to_string(clientTicks) + " are outside the server tick range");
    // With 10,000 client ticks to a millisecond, 15,000 ticks after 1970 give 1 and 15,000 before
    // give -1.
    return since / DateTime::TicksPerMillisecond;
}

std::int64_t TServerTime::ToServerTicks(DateTime time) {
    // The base is in UTC, so an unconverted local time at UTC+9 would come out nine hours, or
    // 32,400,000 ms, too large.
    if (time.Kind() == DateTimeKind::Local) time = time.ToUniversalTime();
    else if (time.Kind() == DateTimeKind::Unspecified) Log::Error("unknown time coordinate!");
    return ToServerTicks(time.Ticks());
}

DateTime TServerTime::FromServerTicksToUtc(std::int64_t serverTicks) { return DateTime(ToClientTicks(serverTicks), DateTimeKind::Utc); }
DateTime TServerTime::FromServerTicksToLocal(std::int64_t serverTicks) { return FromServerTicksToUtc(serverTicks).ToLocalTime(); }
DateTime TServerTime::FromClientTicksToUtc(std::int64_t clientTicks) { return DateTime(clientTicks, DateTimeKind::Utc); }
DateTime TServerTime::FromClientTicksToLocal(std::int64_t clientTicks) { return FromClientTicksToUtc(clientTicks).ToLocalTime(); }

bool TServerTime::IsSameDay(DateTime a, DateTime b) {
    DateTime x = a.ToLocalTime(), y = b.ToLocalTime();
    // The day number repeats each year, so the year has to match as well.
    return x.Year() == y.Year() && x.DayOfYear() == y.DayOfYear();
}

void TServerTime::SetServerTimeDelta(std::int64_t serverTime) {
    std::int64_t delta = 0;
    // If the server says 5000 when the device says 3000, the offset is 2000, and at device time
    // 4000 the server time reads 6000. An overflow throws before the assignment, leaving the
    // earlier offset in place.
    if (__builtin_sub_overflow(serverTime, ToServerTicks(DateTime::Now()), &delta))
        throw std::out_of_range("server time " + std::to_string(serverTime) + " is too far from the device clock");
    serverTimeDelta = delta;
}

std::int64_t TServerTime::getCurServerTimeTicks() {
    std::int64_t ticks = 0;
    // The offset is fixed between calls to SetServerTimeDelta, so changing the device clock in the
    // meantime shifts this result by the same amount.
    if (__builtin_add_overflow(ToServerTicks(DateTime::Now()), serverTimeDelta, &ticks))
        throw std::out_of_range("the server time offset is outside the tick range");
    return ticks;
}

// The result is in the device's time zone, though the instant follows the server.
DateTime TServerTime::getCurrentTime() { return FromServerTicksToLocal(getCurServerTimeTicks()); }

}  // namespace prelude
