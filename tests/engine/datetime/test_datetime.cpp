/*
 * Pins down a date type that counts 100-nanosecond ticks from the start of year 1 and carries a
 * kind: UTC, local or unspecified. The early tests cover the calendar and arithmetic, which do not
 * depend on a time zone; the later ones convert between kinds under a named zone. Conversions
 * follow the zone in force when they are called, so those tests set up a ScopedTimeZone first.
 * Expected values are mostly compared as ISO text, whose ending shows the kind: an offset for
 * local, Z for UTC, nothing for unspecified.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/datetime/DateTime.h"
#include "tests/support/ScopedTimeZone.h"

namespace prelude {
namespace {


// The time fields default to zero, so {2024, 6, 1, 12} means noon and {1, 1, 1} would mean
// midnight.
struct Parts {
    int year, month, day, hour = 0, minute = 0, second = 0;
};

DateTime Utc(Parts p) { return DateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, 0, DateTimeKind::Utc); }
DateTime Local(Parts p) { return DateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, 0, DateTimeKind::Local); }

std::string Show(DateTime t) { return t.ToIsoString(); }

TEST(DateTime, KnownTickCounts) {
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    // 719162 days lie between year 1 and 1970; times 864,000,000,000 ticks a day this gives the
    // literal, which keeps the named constant honest.
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), 621355968000000000);
    EXPECT_EQ(DateTime(2000, 1, 1).Ticks(), 630822816000000000);
    // The constructor goes no finer than a millisecond, which is 10,000 ticks. The last
    // millisecond therefore starts 9,999 ticks before the last valid tick.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks(), DateTime::MaxTicks - 9999);
    DateTime last(DateTime::MaxTicks);
    EXPECT_EQ(Show(last), "9999-12-31T23:59:59.9999999");
}

TEST(DateTime, CalendarMatchesTheCLibraryDayByDay) {
    // Every day from 1600 to 2400 against gmtime_r: leap years, century rules, day of week.
    const std::int64_t first = DateTime(1600, 1, 1).Ticks() / DateTime::TicksPerDay;
    const std::int64_t last = DateTime(2400, 12, 31).Ticks() / DateTime::TicksPerDay;
    for (std::int64_t day = first; day <= last; ++day) {
        // A time of day is added so that the date parts must discard it; at plain midnight a
        // rounding mistake could go unnoticed.
        DateTime t(day * DateTime::TicksPerDay + 13 * DateTime::TicksPerHour + 5 * DateTime::TicksPerSecond);
        // The ticks are a whole number of seconds, so the division is exact even for the negative
        // values before 1970.
        std::time_t unix = static_cast<std::time_t>((t.Ticks() - DateTime::UnixEpochTicks) / DateTime::TicksPerSecond);
        std::tm expected{};
        gmtime_r(&unix, &expected);
        // ASSERT stops at the first wrong day; the loop covers 292,560 of them, and one calendar
        // mistake could otherwise report thousands of failures.
        ASSERT_EQ(t.Year(), expected.tm_year + 1900) << day;
        ASSERT_EQ(t.Month(), expected.tm_mon + 1) << day;
        ASSERT_EQ(t.Day(), expected.tm_mday) << day;
        ASSERT_EQ(t.DayOfYear(), expected.tm_yday + 1) << day;
        ASSERT_EQ(static_cast<int>(t.DayOfWeek()), expected.tm_wday) << day;
        // Building the date again from its parts must give the same ticks, which checks the
        // opposite direction of the calendar arithmetic.
        ASSERT_EQ(DateTime(t.Year(), t.Month(), t.Day(), 13, 0, 5).Ticks(), t.Ticks()) << day;
    }
    EXPECT_EQ(DateTime(1, 1, 1).DayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(DateTime(9999, 12, 31).DayOfYear(), 365);
}

TEST(DateTime, PartsAndLeapRules) {
    DateTime t(2024, 2, 29, 23, 58, 7, 456, DateTimeKind::Utc);
    EXPECT_EQ(t.Year(), 2024);
    EXPECT_EQ(t.Month(), 2);
    EXPECT_EQ(t.Day(), 29);
    EXPECT_EQ(t.Hour(), 23);
    EXPECT_EQ(t.Minute(), 58);
    EXPECT_EQ(t.Second(), 7);
    EXPECT_EQ(t.Millisecond(), 456);
    // 31 days of January plus 29 of February.
    EXPECT_EQ(t.DayOfYear(), 60);
    EXPECT_EQ(t.DayOfWeek(), DayOfWeek::Thursday);
    // Date() drops the time but keeps the kind, so a UTC day does not turn into an unspecified
    // one.
    EXPECT_EQ(t.Date().Ticks(), DateTime(2024, 2, 29).Ticks());
    EXPECT_EQ(t.Date().Kind(), DateTimeKind::Utc);
    // Century years are leap years when 400 divides them: 2000 is, 1900 and 2100 are not.
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_EQ(DateTime::DaysInMonth(2100, 2), 28);
}

TEST(DateTime, RefusesWhatIsNotADate) {
    auto make = [](int y, int mo, int d, int h, int mi, int s, int ms) { return DateTime(y, mo, d, h, mi, s, ms); };
    const std::vector<std::vector<int>> bad = {
        {2023, 2, 29, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0},    {10000, 1, 1, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0},
        {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0},
        {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 1000}, {2024, 1, 1, -1, 0, 0, 0},
    };
    // Each row spoils a single field, so every range check has to work by itself. Day limits
    // depend on month and year: 29 February fails in 2023, and 31 fails in April.
    for (const auto& p : bad) EXPECT_THROW(make(p[0], p[1], p[2], p[3], p[4], p[5], p[6]), std::out_of_range) << p[0] << "-" << p[1] << "-" << p[2];
    EXPECT_THROW(DateTime(-1), std::out_of_range);
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), std::out_of_range);
    EXPECT_THROW(DateTime(DateTime::MaxTicks).AddTicks(1), std::out_of_range);
    // This is -1,000 ticks, a tenth of a millisecond. Rounding the amount to whole milliseconds
    // would make it zero and hide the underflow.
    EXPECT_THROW(DateTime(0).AddSeconds(-0.0001), std::out_of_range);
    // Such an amount does not fit in 64 bits, and converting it to an integer is undefined in C++,
    // so the range must be checked while it is still a double.
    EXPECT_THROW(DateTime(0).AddDays(1e300), std::out_of_range);
}

TEST(DateTime, ArithmeticKeepsKindAndCrossesBoundaries) {
    DateTime t(2023, 12, 31, 23, 59, 59, 999, DateTimeKind::Local);
    DateTime next = t.AddMilliseconds(1);
    // Clearing the kind removes the offset from the text, so the expectation holds in whatever
    // zone the machine uses.
    EXPECT_EQ(Show(DateTime::SpecifyKind(next, DateTimeKind::Unspecified)), "2024-01-01T00:00:00.0000000");
    EXPECT_EQ(next.Kind(), DateTimeKind::Local);
    EXPECT_EQ(t.AddSeconds(1.5).TicksSince(t), 15'000'000);
    // This is -20,000,000.4 ticks; the fraction of a tick is dropped. Rounding down instead would
    // give -20,000,001.
    EXPECT_EQ(t.AddSeconds(-2.00000004).TicksSince(t), -20'000'000);
    EXPECT_EQ(t.AddTicks(1).TicksSince(t), 1);
    // Sixty days after 31 December 2023 is 29 February 2024; without the leap day the month would
    // be 3.
    EXPECT_EQ(t.AddDays(60).Month(), 2);
    EXPECT_DOUBLE_EQ(t.AddMinutes(1.5).SecondsSince(t), 90.0);
    EXPECT_DOUBLE_EQ(t.AddHours(-1).SecondsSince(t), -3600.0);
    EXPECT_TRUE(t < next);
    // Equality compares ticks and ignores the kind, so equal values can still stand for different
    // moments.
    EXPECT_EQ(DateTime(5, DateTimeKind::Utc), DateTime(5, DateTimeKind::Local));
}

struct ZoneCase {
    const char* zone;
    Parts utc;
    std::string local;  // ISO text of the local time, offset included
};

TEST(DateTime, UtcToLocalFollowsTheZoneRules) {
    const std::vector<ZoneCase> cases = {
        {"UTC", {2024, 6, 1, 12}, "2024-06-01T12:00:00.0000000+00:00"},
        {"Asia/Seoul", {2024, 6, 1, 12}, "2024-06-01T21:00:00.0000000+09:00"},
        {"Asia/Seoul", {2024, 12, 31, 20}, "2025-01-01T05:00:00.0000000+09:00"},
        {"America/New_York", {2024, 1, 15, 12}, "2024-01-15T07:00:00.0000000-05:00"},
        {"America/New_York", {2024, 7, 15, 12}, "2024-07-15T08:00:00.0000000-04:00"},
        // Clocks go forward at 02:00 local on 10 March 2024 and back at 02:00 on 3 November.
        {"America/New_York", {2024, 3, 10, 6, 59, 59}, "2024-03-10T01:59:59.0000000-05:00"},
        {"America/New_York", {2024, 3, 10, 7, 0, 0}, "2024-03-10T03:00:00.0000000-04:00"},
        {"America/New_York", {2024, 11, 3, 5, 59, 59}, "2024-11-03T01:59:59.0000000-04:00"},
        {"America/New_York", {2024, 11, 3, 6, 0, 0}, "2024-11-03T01:00:00.0000000-05:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.local);
        // The zone is set inside the loop, before the conversion, so each case runs under its own
        // rules.
        test::ScopedTimeZone zone(c.zone);
        DateTime local = Utc(c.utc).ToLocalTime();
        EXPECT_EQ(local.Kind(), DateTimeKind::Local);
        EXPECT_EQ(Show(local), c.local);
        // The way back must be exact even in the repeated hour. 05:59:59Z shows as 01:59:59 in New
        // York, and reading that as standard time would return 06:59:59Z, so the converted value
        // has to remember which pass it came from.
        EXPECT_EQ(local.ToUniversalTime().Ticks(), Utc(c.utc).Ticks());
    }
}

TEST(DateTime, LocalTimesThatOccurTwiceOrNeverUseStandardTime) {
    test::ScopedTimeZone zone("America/New_York");
    struct Case {
        Parts local;
        std::string utc;
    };
    const std::vector<Case> cases = {
        {{2024, 11, 3, 1, 30}, "2024-11-03T06:30:00.0000000Z"},  // 01:30 happens twice
        {{2024, 11, 3, 1, 59, 59}, "2024-11-03T06:59:59.0000000Z"},
        {{2024, 3, 10, 2, 30}, "2024-03-10T07:30:00.0000000Z"},  // 02:30 never happens
        {{2024, 3, 10, 3, 0}, "2024-03-10T07:00:00.0000000Z"},
        {{2024, 11, 3, 0, 59, 59}, "2024-11-03T04:59:59.0000000Z"},
        {{2024, 11, 3, 2, 0}, "2024-11-03T07:00:00.0000000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utc);
        // Standard time is five hours behind UTC, so both 01:30 in November and the skipped 02:30
        // in March get five hours added: 06:30Z and 07:30Z. Once summer time is unambiguous, as at
        // 03:00 in March, four are added.
        EXPECT_EQ(Show(Local(c.local).ToUniversalTime()), c.utc);
    }
    // The same wall time made from the summer-time moment goes back to that moment, even after
    // copying; arithmetic on it gives a plain local time again.
    const DateTime summer = Utc({2024, 11, 3, 5, 30}).ToLocalTime();
    // These compare equal yet convert an hour apart, the first to 05:30Z and the second to 06:30Z,
    // so equality must not be used as proof of the same moment.
    EXPECT_EQ(summer, Local({2024, 11, 3, 1, 30}));
    const DateTime copy = summer;
    EXPECT_EQ(Show(copy.ToUniversalTime()), "2024-11-03T05:30:00.0000000Z");
    EXPECT_EQ(Show(summer.AddTicks(0).ToUniversalTime()), "2024-11-03T06:30:00.0000000Z");
}

TEST(DateTime, KindsDecideWhatConversionsDo) {
    test::ScopedTimeZone zone("Asia/Seoul");
    const DateTime noon(2024, 6, 1, 12, 0, 0, 0, DateTimeKind::Unspecified);
    EXPECT_EQ(Show(noon.ToLocalTime()), "2024-06-01T21:00:00.0000000+09:00");  // taken as UTC
    EXPECT_EQ(Show(noon.ToUniversalTime()), "2024-06-01T03:00:00.0000000Z");    // taken as local
    EXPECT_EQ(Show(noon), "2024-06-01T12:00:00.0000000");
    const DateTime local = DateTime::SpecifyKind(noon, DateTimeKind::Local), utc = DateTime::SpecifyKind(noon, DateTimeKind::Utc);
    // A value already of the wanted kind is returned unshifted; converting twice must not add the
    // offset twice.
    EXPECT_EQ(local.ToLocalTime().Ticks(), noon.Ticks());
    EXPECT_EQ(utc.ToUniversalTime().Ticks(), noon.Ticks());
    // Results past either end of the calendar are clamped, not wrapped.
    EXPECT_EQ(DateTime(DateTime::MaxTicks, DateTimeKind::Utc).ToLocalTime().Ticks(), DateTime::MaxTicks);
    // Seoul is ahead of UTC, so going to UTC from tick 0 would give a negative count, which the
    // constructor refuses.
    EXPECT_EQ(DateTime(0, DateTimeKind::Local).ToUniversalTime().Ticks(), 0);
}

TEST(DateTime, NowReadsTheSystemClockInTheCurrentZone) {
    test::ScopedTimeZone zone("Asia/Seoul");
    // std::time drops the fraction of a second, so the lower bound may be early but not late; the
    // upper bound adds a second for the same reason.
    const std::int64_t before = DateTime::UnixEpochTicks + static_cast<std::int64_t>(std::time(nullptr)) * DateTime::TicksPerSecond;
    const DateTime utc = DateTime::UtcNow();
    const DateTime local = DateTime::Now();
    const std::int64_t after = DateTime::UnixEpochTicks + static_cast<std::int64_t>(std::time(nullptr) + 1) * DateTime::TicksPerSecond;
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_GE(utc.Ticks(), before);
    EXPECT_LE(utc.Ticks(), after);
    const std::int64_t nine = 9 * DateTime::TicksPerHour;
    // UtcNow is read before Now, so the gap is nine hours plus the time between the two calls, for
    // which a second is allowed.
    EXPECT_GE(local.Ticks() - utc.Ticks(), nine);
    EXPECT_LE(local.Ticks() - utc.Ticks(), nine + DateTime::TicksPerSecond);
}

}  // namespace
}  // namespace prelude
