/*
 * Holds DateTime and TimeSpan to exact texts, instants and exceptions at their edges, with the
 * zone and the clock pinned where a result would otherwise depend on the machine.
 */
#include "base/Exception.h"
#include "base/time/DateTime.h"

#include <cstdlib>
#include <ctime>

using namespace Base;

namespace {

void UseEasternZone() {
    // Daylight saving runs from the second Sunday of March to the first of November. The 1 lets
    // this value replace a TZ already set, and tzset() makes the C library read it.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
}

} // namespace

TEST(DateTime, WritesPatterns) {
    const DateTime time = DateTime::FromUnixMilliseconds(1709211906070);
    EXPECT_EQ(time.ToString(), "2/29/2024 1:05:06 PM");
    EXPECT_EQ(time.ToString("o"), "2024-02-29T13:05:06.0700000Z");
    EXPECT_EQ(time.ToString("r"), "Thu, 29 Feb 2024 13:05:06 GMT");
    EXPECT_EQ(time.ToString("yyMMdd_HHmmss.FFF \\d"), "240229_130506.07 d");
    EXPECT_EQ(DateTime::MaxValue().ToString("s"), "9999-12-31T23:59:59");
    EXPECT_THROW((void)time.ToString("yyyy'"), FormatException);
}

TEST(DateTime, FollowsTheLocalZoneAcrossDaylightSaving) {
    UseEasternZone();
    // At this instant 02:00 EST becomes 03:00 EDT, so one minute less falls back to 01:59 at the
    // old offset.
    DateTime::SetClock([] { return DateTime(2024, 3, 10, 7, 0, 0, DateTimeKind::Utc); });
    EXPECT_EQ(DateTime::Now().ToString("HH:mmK"), "03:00-04:00");
    EXPECT_EQ(DateTime::UtcNow().AddMinutes(-1).ToLocalTime().ToString("HH:mmK"), "01:59-05:00");
    EXPECT_EQ(DateTime::Now().ToUniversalTime(), DateTime::UtcNow());
    EXPECT_EQ(DateTime::MinValue().ToLocalTime(), DateTime::MinValue());
}

TEST(DateTime, ParsesCommonForms) {
    UseEasternZone();
    for (const char* text : {"2024-01-09 13:05", "2024/1/9 13:05:00.000", "1/9/2024 1:05:00 PM",
                             "January 9, 2024 13:05", "Tue, 09 Jan 2024 18:05:00 GMT", "2024-01-10T02:05:00+08:00"}) {
        // Four texts are local at UTC-5; 18:05 GMT and 02:05 of the next day at +08:00 are the
        // same instant.
        EXPECT_EQ(DateTime::TryParse(text), DateTime(2024, 1, 9, 13, 5)) << text;
    }
    for (const char* text : {"", "2023-02-29", "2024-01-09 24:00", "2024-01-09x", "1700000000"}) {
        EXPECT_FALSE(DateTime::TryParse(text)) << text;
    }
}

TEST(DateTime, RefusesToLeaveItsRange) {
    EXPECT_THROW((void)DateTime::MaxValue().AddTicks(INT64_MAX), ArgumentOutOfRangeException);
    EXPECT_THROW((void)DateTime::FromUnixSeconds(INT64_MAX), ArgumentOutOfRangeException);
    // 257 is 1 modulo 256: narrowed to a byte before the check, the month would pass as January.
    EXPECT_THROW(DateTime(2024, 257, 1), ArgumentOutOfRangeException);
}

TEST(TimeSpan, RoundsWritesAndOverflows) {
    // 90061 seconds are a day, an hour, a minute and a second; the .4996 rounds to 0.500.
    EXPECT_EQ(TimeSpan::FromSeconds(-90061.4996).ToString(), "-1.01:01:01.5000000");
    EXPECT_EQ(TimeSpan(0, 3, 4).ToString("mm\\:ss"), "03:04");
    EXPECT_THROW((void)TimeSpan::FromDays(1e9), OverflowException);
    EXPECT_THROW(-TimeSpan(INT64_MIN), OverflowException);
}
