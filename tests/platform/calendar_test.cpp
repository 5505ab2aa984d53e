#include "platform/time/calendar.h"

#include <gtest/gtest.h>

#include "platform/os/local_time.h"

namespace vyrdax {
namespace {

TEST(Calendar, AgreesWithTheSystemOnEveryDayUpTo2099) {
    for (int64_t day = 0; day < 33'968; ++day) {
        const int64_t seconds = day * 86'400 + day * 7919 % 86'400;
        const std::tm fields = os::UtcFields(kTickEpochUnixSeconds + seconds).value();
        const DateTimeRecord record = SystemTimeToDateTime(fields, 999);
        const int64_t ticks = seconds * kTicksPerSecond + 999 * kTicksPerMillisecond;
        ASSERT_EQ(TicksToDateTime(ticks), record) << day;
        ASSERT_EQ(DateTimeToTicks(record), ticks) << day;
        ASSERT_EQ(TmToUnixSeconds(fields), kTickEpochUnixSeconds + seconds) << day;
    }
    EXPECT_EQ(DayOfWeek(1, 1, 2100), 5);

    DateTimeRecord record;
    EXPECT_EQ(TicksToDateTimeParts(41, record), 1);
    EXPECT_EQ(record.microseconds, 1);
}

TEST(Calendar, ReadsOddRecords) {
    for (const uint16_t year : {0, 6, 1900, 1970, 2000, 2006, 5000}) {
        EXPECT_EQ(DateTimeToTicks({.hour = 23, .day = 31, .month = 12, .year = year}), 0) << year;
    }
    const int64_t new_year = DateTimeToTicks({.day = 1, .month = 1, .year = 2024});
    EXPECT_EQ(DateTimeToTicks({.day = 1, .month = 1, .year = 24}), new_year);
    EXPECT_EQ(DateTimeToTicks({.day = 1, .month = 13, .year = 2024}), new_year);
}

TEST(Calendar, CarriesMonthsIntoYears) {
    const auto seconds = [](int month, int year, int daylight = 0) {
        return TmToUnixSeconds({.tm_mday = 1, .tm_mon = month, .tm_year = year, .tm_isdst = daylight});
    };
    EXPECT_EQ(seconds(14, 106), seconds(2, 107));
    EXPECT_EQ(seconds(-1, 107), seconds(11, 106));
    EXPECT_EQ(seconds(0, 107, 1), kTickEpochUnixSeconds - 3600);
}

TEST(Calendar, TimeSpecsCarryAndBorrow) {
    const TimeSpec time{10, 900'000'000};
    EXPECT_EQ(TimeSpecAddMilliseconds(time, 250), (TimeSpec{11, 150'000'000}));
    EXPECT_EQ(TimeSpecAddMilliseconds(time, -950), (TimeSpec{9, 950'000'000}));
    EXPECT_EQ(SecondsToTimeSpec(-1.5), (TimeSpec{-1, -500'000'000}));
    EXPECT_EQ(TimeSpecToTicks(time), 436'000'000U);
}

}  // namespace
}  // namespace vyrdax
