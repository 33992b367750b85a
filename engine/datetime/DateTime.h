#pragma once
#include <compare>
#include <cstdint>
#include <string>

namespace prelude {

enum class DateTimeKind { Unspecified, Utc, Local };
enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A moment as 100-nanosecond ticks since 0001-01-01 00:00:00 of the proleptic Gregorian
// calendar, plus whether those ticks are UTC, local wall-clock time or unspecified.
//
// Local means the machine's time zone rules as the C library applies them, TZ included: each
// conversion re-reads TZ, so a change takes effect on the next call. Conversions follow .NET:
// unspecified ticks are taken as UTC by ToLocalTime and as local by ToUniversalTime; a local
// time that occurs twice (clocks set back) is read as standard time, unless ToLocalTime made it
// from a summer-time moment, to which it then converts back; one that never occurs (clocks set
// forward) is converted with the standard offset. Results beyond the calendar's range are
// clamped to it.
//
// Operations that would leave the range 0001-01-01 to 9999-12-31 raise std::out_of_range, as do
// parts that name no date or time. Comparison looks at ticks alone, whatever the kinds.
class DateTime {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 1000 * TicksPerMillisecond;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;
    static constexpr std::int64_t MaxTicks = 3'652'059 * TicksPerDay - 1;  // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t UnixEpochTicks = 719'162 * TicksPerDay;  // 1970-01-01 00:00:00

    constexpr DateTime() = default;
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime UtcNow();
    static DateTime Now();  // local
    static DateTime SpecifyKind(DateTime value, DateTimeKind kind) { return DateTime(value.ticks_, kind); }

    std::int64_t Ticks() const { return ticks_; }
    DateTimeKind Kind() const { return kind_; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / TicksPerMillisecond % 1000); }
    int DayOfYear() const;
    prelude::DayOfWeek DayOfWeek() const;
    DateTime Date() const { return DateTime(ticks_ - ticks_ % TicksPerDay, kind_); }
    std::int64_t TimeOfDayTicks() const { return ticks_ % TicksPerDay; }

    DateTime AddTicks(std::int64_t ticks) const;
    // Fractions are kept to the nearest tick.
    DateTime AddMilliseconds(double milliseconds) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddHours(double hours) const;
    DateTime AddDays(double days) const;

    std::int64_t TicksSince(DateTime earlier) const { return ticks_ - earlier.ticks_; }
    double SecondsSince(DateTime earlier) const { return static_cast<double>(TicksSince(earlier)) / TicksPerSecond; }

    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;

    // "2024-03-10T01:59:59.0000000", then "Z" for UTC or the offset ("-05:00") for local.
    std::string ToIsoString() const;

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    friend bool operator==(DateTime a, DateTime b) { return a.ticks_ == b.ticks_; }
    friend std::strong_ordering operator<=>(DateTime a, DateTime b) { return a.ticks_ <=> b.ticks_; }

private:
    struct Civil {
        int year, month, day, dayOfYear;
    };
    Civil Calendar() const;

    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
    // Set by ToLocalTime for a summer-time moment, so that the hour the clocks repeat converts
    // back to the moment it came from. Any arithmetic makes a fresh value without it.
    bool daylightIfAmbiguous_ = false;
};

}  // namespace prelude
