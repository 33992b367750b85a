/*
 * Pins the conversion between client ticks, which count as DateTime does, and server ticks, which
 * are milliseconds from the start of 1970 UTC. One server tick is 10'000 client ticks, so going to
 * the server drops a remainder and going back does not. Further tests check how a DateTime's kind
 * and the device's time zone affect the result, what counts as the same day, and how a time
 * reported by the server moves the current time. The server offset and the captured log are
 * static, so the fixture resets that state around each test, and tests that depend on a zone set
 * one for their own scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "framework/net/TServerTime.h"
#include "tests/support/ScopedTimeZone.h"

using namespace prelude;

namespace {


// Resets before the test as well as after it, so an offset or log lines left by an earlier test in
// the same process cannot reach this one.
struct ServerTime : ::testing::Test {
    void SetUp() override {
        ResetStaticState();
        Log::StartCapture();
        Log::SetConsoleLevel(LogLevel::Warning);
    }
    void TearDown() override { ResetStaticState(); }
};

// Client ticks of server tick 0. Rows below are written as distances from it, so each one shows
// directly how many client ticks are converted.
const std::int64_t kEpoch = DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc).Ticks();

}  // namespace

TEST_F(ServerTime, TicksConvertBothWaysAndTruncateTowardZero) {
    EXPECT_EQ(TServerTime::ToClientTicks(0), kEpoch);
    EXPECT_EQ(TServerTime::baseTime.Kind(), DateTimeKind::Utc);
    struct Row {
        std::int64_t clientTicks, serverTicks;
    };
    // The rows below the epoch tell truncation from rounding down: -15 / 10'000 must give 0, not
    // -1, and -10'001 / 10'000 must give -1, not -2. The last row adds 9'999 to a present-day
    // value to show that the remainder is dropped there too.
    for (const Row& row : std::vector<Row>{{kEpoch, 0},
                                           {kEpoch + 15, 0},
                                           {kEpoch + 9'999, 0},
                                           {kEpoch + 10'000, 1},
                                           {kEpoch - 15, 0},
                                           {kEpoch - 10'001, -1},
                                           {kEpoch + 1'700'000'000'123LL * 10'000 + 9'999, 1'700'000'000'123LL}}) {
        EXPECT_EQ(TServerTime::ToServerTicks(row.clientTicks), row.serverTicks) << row.clientTicks - kEpoch;
    }
    // Exactly one day before the epoch. It is a whole number of milliseconds, so the round trip
    // loses nothing even for a negative value.
    EXPECT_EQ(TServerTime::ToServerTicks(TServerTime::ToClientTicks(-86'400'000)), -86'400'000);
    // The largest value times 10'000 does not fit in 64 bits, nor does the smallest value minus
    // the positive epoch. Both must throw instead of wrapping round to a plausible time.
    EXPECT_THROW(TServerTime::ToClientTicks(std::numeric_limits<std::int64_t>::max()), std::out_of_range);
    EXPECT_THROW(TServerTime::ToServerTicks(std::numeric_limits<std::int64_t>::min()), std::out_of_range);
}

TEST_F(ServerTime, DateTimesByKind) {
    test::ScopedTimeZone zone("Asia/Shanghai");
    const std::int64_t noonUtc = 1'700'000'000'000LL;  // 2023-11-14 22:13:20 UTC
    DateTime utc = TServerTime::FromServerTicksToUtc(noonUtc);
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(TServerTime::ToServerTicks(utc), noonUtc);

    DateTime local = TServerTime::FromServerTicksToLocal(noonUtc);
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    // 22:13:20 UTC plus Shanghai's eight hours is 06:13:20 on the next day.
    EXPECT_EQ(local.Hour(), 6);
    EXPECT_EQ(TServerTime::ToServerTicks(local), noonUtc) << "a local time is taken to UTC first";
    // Has to come before the unspecified case, because the captured log accumulates and that case
    // writes this very line.
    EXPECT_FALSE(Log::Contains("unknown time coordinate!", LogLevel::Error));

    DateTime unspecified(utc.Ticks(), DateTimeKind::Unspecified);
    // Taken as Shanghai time, the same ticks would come out 28'800'000 lower, which is eight hours
    // in milliseconds.
    EXPECT_EQ(TServerTime::ToServerTicks(unspecified), noonUtc) << "its ticks are used as if UTC";
    EXPECT_TRUE(Log::Contains("unknown time coordinate!", LogLevel::Error));

    EXPECT_EQ(TServerTime::FromClientTicksToUtc(utc.Ticks()), utc);
    EXPECT_EQ(TServerTime::FromClientTicksToUtc(utc.Ticks()).Kind(), DateTimeKind::Utc);
    EXPECT_EQ(TServerTime::FromClientTicksToLocal(utc.Ticks()).Hour(), 6);
}

TEST_F(ServerTime, LocalTimesFollowTheDevicesZone) {
    struct Row {
        const char* zone;
        int year, month, day, hour;  // local wall clock of server tick 0
    };
    // Only the hour is compared, so zones off the full hour show their hour part: Kolkata's 05:30
    // gives 5 and Kiritimati's 13:20 gives 13. Zones behind UTC must also step the day, month and
    // year back.
    for (const Row& row : std::vector<Row>{{"UTC", 1970, 1, 1, 0},
                                           {"Asia/Shanghai", 1970, 1, 1, 8},
                                           {"America/New_York", 1969, 12, 31, 19},
                                           {"Pacific/Kiritimati", 1969, 12, 31, 13},  // -10:40 until 1979
                                           {"Asia/Kolkata", 1970, 1, 1, 5}}) {
        SCOPED_TRACE(row.zone);
        test::ScopedTimeZone zone(row.zone);
        DateTime local = TServerTime::FromServerTicksToLocal(0);
        EXPECT_EQ(local.Year(), row.year);
        EXPECT_EQ(local.Month(), row.month);
        EXPECT_EQ(local.Day(), row.day);
        EXPECT_EQ(local.Hour(), row.hour);
    }
}

TEST_F(ServerTime, SameDayIsTheLocalCalendarDay) {
    for (const char* name : {"UTC", "Asia/Shanghai", "America/New_York", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        SCOPED_TRACE(name);
        test::ScopedTimeZone zone(name);
        auto at = [](int y, int mo, int d, int h, int mi, int s) { return DateTime(y, mo, d, h, mi, s, 0, DateTimeKind::Local); };
        DateTime lastSecond = at(2024, 6, 1, 23, 59, 59);
        EXPECT_FALSE(TServerTime::IsSameDay(lastSecond, lastSecond.AddSeconds(1)));
        EXPECT_TRUE(TServerTime::IsSameDay(at(2024, 6, 1, 0, 30, 0), at(2024, 6, 1, 23, 30, 0)));
        // The second time is UTC and the first local, so the two must be brought to one zone
        // before their dates are compared. In New York noon is 16:00 UTC, and 24 hours later it is
        // noon on June 2.
        EXPECT_FALSE(TServerTime::IsSameDay(at(2024, 6, 1, 12, 0, 0), at(2024, 6, 1, 12, 0, 0).ToUniversalTime().AddHours(24)));
        // The same moment as UTC and as local time is the same day, whatever the zone.
        DateTime moment = at(2024, 12, 31, 23, 0, 0);
        // In New York 23:00 on December 31 is 04:00 UTC on January 1. Comparing the stored dates
        // without converting them would call one moment two days.
        EXPECT_TRUE(TServerTime::IsSameDay(moment, moment.ToUniversalTime()));
        EXPECT_FALSE(TServerTime::IsSameDay(at(2024, 12, 31, 12, 0, 0), at(2025, 12, 31, 12, 0, 0))) << "day of year alone is not enough";
    }
    // 2024-03-10 has 23 hours in New York; its first and last minutes are still one day.
    test::ScopedTimeZone zone("America/New_York");
    DateTime start = DateTime(2024, 3, 10, 5, 0, 0, 0, DateTimeKind::Utc);  // 00:00 EST
    // 05:00 UTC plus 22:59 is 03:59 UTC on March 11, which is 23:59 in New York because the clock
    // has moved to UTC-4. One minute later the local day ends, so the 23-hour step below already
    // crosses it.
    EXPECT_TRUE(TServerTime::IsSameDay(start, start.AddHours(22).AddMinutes(59)));
    EXPECT_FALSE(TServerTime::IsSameDay(start, start.AddHours(23)));
}

TEST_F(ServerTime, TheServerOffsetShiftsTheCurrentTime) {
    test::ScopedTimeZone zone("Asia/Shanghai");
    EXPECT_EQ(TServerTime::serverTimeDelta, 0);
    const std::int64_t server = 2'000'000'000'000LL;  // 2033-05-18, far from the device clock
    // Despite its name the call is given the server's present time, not a difference. The check
    // after it allows 1000 ms for the time that passes between setting and reading.
    TServerTime::SetServerTimeDelta(server);
    EXPECT_NEAR(static_cast<double>(TServerTime::getCurServerTimeTicks()), static_cast<double>(server), 1000.0);
    DateTime now = TServerTime::getCurrentTime();
    EXPECT_EQ(now.Kind(), DateTimeKind::Local);
    EXPECT_EQ(now.Year(), 2033);
    ResetStaticState();
    EXPECT_EQ(TServerTime::serverTimeDelta, 0) << "each run starts without an offset";
}
