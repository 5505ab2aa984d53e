#include "platform/time/time_zones.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os/local_time.h"
#include "platform/time/zone_rule.h"
#include "tests/support/scoped_time_zone.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

// North and south, half hours, a daylight bias of either sign, and transitions outside their own day.
TEST(TimeZones, AgreeWithTheSystemAtEveryHalfHourOfTwoYears) {
    const int64_t first = DateTimeToTicks({.day = 1, .month = 1, .year = 2039});
    for (const char* name :
         {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata", "Europe/Dublin",
          "America/Nuuk", "Asia/Jerusalem", "AAA3BBB,M10.1.6/24,M2.5.0"}) {
        const test::ScopedTimeZone local(name);
        const TimeZoneRecord zone = GetCurrentTimeZone();
        const auto converter = CreateTimeZoneConverter(zone);
        for (int64_t ticks = first; ticks < first + 731 * kTicksPerDay; ticks += kTicksPerHour / 2) {
            const std::tm fields = os::LocalFields(kTickEpochUnixSeconds + ticks / kTicksPerSecond).value();
            ASSERT_EQ(zone.bias + converter->Convert(ticks), -fields.tm_gmtoff) << name << " " << ticks;
        }
    }
}

TEST(TimeZones, DatedTransitionsHoldFromStartUpToEnd) {
    const TimeZoneRecord zone = ParseZoneRule("AAA0BBB,J60/0,J305/1").value();
    const uint16_t year = zone.daylight_start.date.year;
    const int64_t start = DateTimeToTicks({.day = 1, .month = 3, .year = year});
    const int64_t end = DateTimeToTicks({.day = 1, .month = 11, .year = year});
    const auto converter = CreateTimeZoneConverter(zone);
    for (const int64_t ticks : {start, end - 1}) EXPECT_EQ(converter->Convert(ticks), -3600);
    for (const int64_t ticks : {start - 1, end}) EXPECT_EQ(converter->Convert(ticks), 0);
}

TEST(TimeZones, AreListedFromWestToEastAndFoundByName) {
    const auto zones = ReadTimeZoneList();
    EXPECT_GT(zones.size(), 300U);
    EXPECT_TRUE(std::ranges::is_sorted(zones, std::greater(), &TimeZoneRecord::bias));

    const test::ScopedTimeZone local(":Asia/Tokyo");
    EXPECT_EQ(FindTimeZoneByName("Europe/Berlin").daylight_name, "CEST");
    EXPECT_EQ(SerializeTimeZone(FindTimeZoneByName("")), "UTC&0");
    EXPECT_EQ(SerializeTimeZone(FindTimeZoneByName("Atlantis")), "Asia/Tokyo&-32400");
}

TEST(TimeZones, UnreadableZonesKeepTheSystemsBias) {
    for (const char* rule : {"", "CET", "<+01", "CET-999", "CET-1CEST,M13.1.0,M1.1.0", "CET-1CEST,M3.5.0"}) {
        EXPECT_FALSE(ParseZoneRule(rule)) << rule;
    }
    const test::ScopedTimeZone without_dates("AAA5BBB");
    EXPECT_EQ(GetCurrentTimeZone().bias, 5 * 3600);

    test::WriteFile(test::Root() / "zone", "TZif\n");
    const test::ScopedTimeZone cut_short(test::Root() / "zone");
    EXPECT_FALSE(GetCurrentTimeZone().has_daylight_saving);
}

TEST(TimeZones, TextKeepsNameAndBias) {
    EXPECT_EQ(ParseTimeZone(SerializeTimeZone({.display_name = "A&B", .bias = -3600})),
              (TimeZoneRecord{.display_name = "A_B", .bias = -3600}));
    EXPECT_EQ(ParseTimeZone("12"), TimeZoneRecord{.display_name = "12"});
}

}  // namespace
}  // namespace vyrdax
