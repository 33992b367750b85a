/*
 * Keeps a date and time as one count of 100-nanosecond ticks from 0001-01-01, plus a kind that
 * says whether it is UTC or local. Calendar fields are worked out from the ticks on demand, and
 * arithmetic works on the ticks directly. Constructors and arithmetic throw when the result leaves
 * the supported range, while zone conversions clamp to it. Conversions ask the C library for the
 * zone's offset and carry a daylight flag, so that a local time that occurs twice can find its way
 * back to the right UTC instant.
 */
#include "engine/datetime/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace prelude {
namespace {

// Row 1 is for leap years. Entry month - 1 counts the days before a month and entry month the days
// up to its end, so the thirteenth entry is the year's length.
constexpr int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};
// Each length includes its leap days: 400 * 365 + 97, 100 * 365 + 24 and 4 * 365 + 1.
constexpr std::int64_t kDaysPer400Years = 146'097, kDaysPer100Years = 36'524, kDaysPer4Years = 1'461;

std::int64_t CheckedTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > DateTime::MaxTicks) throw std::out_of_range("date-time ticks out of range");
    return ticks;
}

std::int64_t ClampTicks(std::int64_t ticks) { return ticks < 0 ? 0 : ticks > DateTime::MaxTicks ? DateTime::MaxTicks : ticks; }

// Rounds down where plain division rounds toward zero, so a tick just before 1970 falls in second
// -1 and not in second 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The zone's offset from UTC, in seconds, at a Unix time; isDst tells whether it is summer time.
long OffsetAt(std::int64_t unixSeconds, bool* isDst = nullptr) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // A time the C library cannot convert counts as offset 0 and leaves *isDst untouched, so
    // callers set it beforehand.
    if (!localtime_r(&t, &local)) return 0;
    if (isDst) *isDst = local.tm_isdst > 0;
    return local.tm_gmtoff;
}

std::int64_t UnixSecondsOf(std::int64_t ticks) { return FloorDiv(ticks - DateTime::UnixEpochTicks, DateTime::TicksPerSecond); }

// The offset that turns a local wall-clock time into UTC. Offsets a day either side bracket any
// transition near it (zones never change twice within two days).
long LocalToUtcOffset(std::int64_t localTicks, bool preferDaylight) {
    const std::int64_t wall = UnixSecondsOf(localTicks);
    bool dstBefore = false, dstAfter = false;
    const long before = OffsetAt(wall - 86400, &dstBefore), after = OffsetAt(wall + 86400, &dstAfter);
    if (before == after) return before;
    // An offset fits if the zone really uses it at the UTC instant it produces. Say clocks go from
    // +1 to +2 at 01:00 UTC: wall time 02:30 gives 01:30 UTC with +1, where +2 already applies,
    // and 00:30 UTC with +2, where +1 still applies, so neither fits.
    const bool beforeFits = OffsetAt(wall - before) == before, afterFits = OffsetAt(wall - after) == after;
    if (beforeFits != afterFits) return beforeFits ? before : after;
    // The wall time occurs twice (clocks set back) or never (set forward).
    const bool daylightFirst = dstBefore && !dstAfter;
    const long standard = daylightFirst ? after : before, daylight = daylightFirst ? before : after;
    // Both flags are equal by now, so beforeFits alone means the time occurs twice, and the
    // caller's preference picks one. A skipped time takes the standard offset: 02:30 at +1 becomes
    // 01:30 UTC, which reads as 03:30 local.
    return beforeFits && preferDaylight ? daylight : standard;
}

}  // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(CheckedTicks(ticks)), kind_(kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
    : kind_(kind) {
    // The month is tested before DaysInMonth is called, since that function throws its own error
    // for a bad month.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw std::out_of_range("no such date");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        throw std::out_of_range("no such time of day");
    const std::int64_t y = year - 1;
    // Whole years before this one, their leap days, then the days within the year. For 2000-03-01,
    // y is 1999: 729635 + 499 - 19 + 4 + 60 + 0 = 730179.
    const std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[IsLeapYear(year)][month - 1] + day - 1;
    ticks_ = days * TicksPerDay + hour * TicksPerHour + minute * TicksPerMinute + second * TicksPerSecond +
             millisecond * TicksPerMillisecond;
}

DateTime DateTime::UtcNow() {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    return DateTime(UnixEpochTicks + static_cast<std::int64_t>(now.tv_sec) * TicksPerSecond + now.tv_nsec / 100,
                    DateTimeKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

// Reverses the constructor's day count by peeling off 400-, 100-, 4- and 1-year blocks, leaving n
// as the zero-based day of the year.
DateTime::Civil DateTime::Calendar() const {
    std::int64_t n = ticks_ / TicksPerDay;
    const std::int64_t y400 = n / kDaysPer400Years;
    n -= y400 * kDaysPer400Years;
    std::int64_t y100 = n / kDaysPer100Years;
    // For 2000-12-31 the remainder 146096 divides into exactly 4 centuries. Capped at 3 it leaves
    // 36524, then 24 four-year blocks leave 1460, whose quotient 4 is capped the same way, giving
    // year 2000 and day 366 instead of a day in 2001.
    if (y100 == 4) y100 = 3;  // the last day of a 400-year cycle
    n -= y100 * kDaysPer100Years;
    const std::int64_t y4 = n / kDaysPer4Years;
    n -= y4 * kDaysPer4Years;
    std::int64_t y1 = n / 365;
    if (y1 == 4) y1 = 3;  // the last day of a leap cycle
    n -= y1 * 365;

    Civil c{};
    c.year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    c.dayOfYear = static_cast<int>(n) + 1;
    const int* before = kDaysBeforeMonth[IsLeapYear(c.year)];
    // The search stops by December at the latest, because n is below the year's length in the last
    // entry.
    int month = 1;
    while (n >= before[month]) ++month;
    c.month = month;
    c.day = static_cast<int>(n - before[month - 1]) + 1;
    return c;
}

int DateTime::Year() const { return Calendar().year; }
int DateTime::Month() const { return Calendar().month; }
int DateTime::Day() const { return Calendar().day; }
int DateTime::DayOfYear() const { return Calendar().dayOfYear; }
// 0001-01-01 was a Monday.
prelude::DayOfWeek DateTime::DayOfWeek() const { return static_cast<prelude::DayOfWeek>((ticks_ / TicksPerDay + 1) % 7); }

DateTime DateTime::AddTicks(std::int64_t ticks) const {
    // Compares against the room left on each side instead of adding first, so a huge argument
    // cannot overflow the sum.
    if ((ticks > 0 && ticks > MaxTicks - ticks_) || (ticks < 0 && ticks < -ticks_))
        throw std::out_of_range("date-time arithmetic out of range");
    return DateTime(ticks_ + ticks, kind_);
}

namespace {
std::int64_t TicksOf(double amount, std::int64_t unit) {
    const double ticks = std::round(amount * static_cast<double>(unit));
    // Written as a negated test so that NaN, which fails every such comparison, throws too. It
    // must precede the cast, which is undefined for values that do not fit.
    if (!(std::fabs(ticks) <= static_cast<double>(DateTime::MaxTicks))) throw std::out_of_range("date-time arithmetic out of range");
    return static_cast<std::int64_t>(ticks);
}
}  // namespace

DateTime DateTime::AddMilliseconds(double milliseconds) const { return AddTicks(TicksOf(milliseconds, TicksPerMillisecond)); }
DateTime DateTime::AddSeconds(double seconds) const { return AddTicks(TicksOf(seconds, TicksPerSecond)); }
DateTime DateTime::AddMinutes(double minutes) const { return AddTicks(TicksOf(minutes, TicksPerMinute)); }
DateTime DateTime::AddHours(double hours) const { return AddTicks(TicksOf(hours, TicksPerHour)); }
DateTime DateTime::AddDays(double days) const { return AddTicks(TicksOf(days, TicksPerDay)); }

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    // localtime_r need not reread the TZ setting by itself, so it is refreshed before each
    // conversion.
    tzset();
    bool daylight = false;
    const long offset = OffsetAt(UnixSecondsOf(ticks_), &daylight);
    DateTime local(ClampTicks(ticks_ + offset * TicksPerSecond), DateTimeKind::Local);
    // Remembers which side of a clock change this came from; ToUniversalTime needs it when the
    // wall time occurs twice.
    local.daylightIfAmbiguous_ = daylight;
    return local;
}

DateTime DateTime::ToUniversalTime() const {
    // Any kind other than Utc is read as local wall-clock time.
    if (kind_ == DateTimeKind::Utc) return *this;
    tzset();
    return DateTime(ClampTicks(ticks_ - LocalToUtcOffset(ticks_, daylightIfAmbiguous_) * TicksPerSecond), DateTimeKind::Utc);
}

std::string DateTime::ToIsoString() const {
    const Civil c = Calendar();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld", c.year, c.month, c.day, Hour(), Minute(), Second(),
                  static_cast<long long>(ticks_ % TicksPerSecond));
    std::string out = text;
    if (kind_ == DateTimeKind::Utc) {
        out += 'Z';
    } else if (kind_ == DateTimeKind::Local) {
        // The offset is recovered as local minus UTC, in whole minutes. At -210 the sign is
        // printed apart from the magnitude, giving -03:30; an offset of -30 would otherwise lose
        // its sign in the zero hours.
        const std::int64_t minutes = (ticks_ - ToUniversalTime().ticks_) / TicksPerMinute;
        const std::int64_t magnitude = minutes < 0 ? -minutes : minutes;
        std::snprintf(text, sizeof text, "%c%02lld:%02lld", minutes < 0 ? '-' : '+', static_cast<long long>(magnitude / 60),
                      static_cast<long long>(magnitude % 60));
        out += text;
    }
    return out;
}

bool DateTime::IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DateTime::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) throw std::out_of_range("no such month");
    const int* before = kDaysBeforeMonth[IsLeapYear(year)];
    // February of a leap year gives 60 - 31 = 29.
    return before[month] - before[month - 1];
}

}  // namespace prelude
