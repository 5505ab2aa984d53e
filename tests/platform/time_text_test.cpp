#include "platform/time/time_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/scoped_time_zone.h"

namespace vyrdax {
namespace {

TEST(TimeText, FormatsRecordsAndTicks) {
    const int64_t ticks =
        424 * kTicksPerDay + (13 * 3600 + 309) * kTicksPerSecond + 1002 * kTicksPerMicrosecond;
    EXPECT_EQ(FormatDateTimeW(TicksToDateTime(ticks), true, false), "Friday, 2/29/2008   1:05:09 PM");
    EXPECT_EQ(FormatDateTimeW({.day_of_week = 7}, true, true), ", 0/0/0   12:00:00.000000 AM");
    EXPECT_EQ(FormatDateTimeIso(TicksToDateTime(ticks)), "2008/02/29T13:05:09.001002");

    using enum DateTimeFormat::Order;
    EXPECT_EQ(FormatTicks(0), "2007/01/01 00:00:00:000000");
    EXPECT_EQ(FormatTicksForFileName(0, {.date_separator = "_"}), "2007_01_01 00-00-00-000000");
    EXPECT_EQ(FormatTicks(ticks, {.twelve_hour_clock = true, .date_order = NoDate}), " 01:05:09:001002 PM");
    EXPECT_EQ(FormatTicks(ticks, {.twelve_hour_clock = true,
                                  .marker = DateTimeFormat::Marker::Before,
                                  .time_separator = ".x",
                                  .fraction_separator = "",
                                  .date_order = DayMonthYear,
                                  .time_first = true}),
              "PM 01.05.09.001002 29/02/2008");
}

TEST(TimeText, FormatsLocalTimeInEachStyle) {
    const std::tm time{.tm_sec = 9, .tm_min = 5, .tm_hour = 13, .tm_mday = 9, .tm_mon = 1, .tm_year = 108};
    int style = 0;
    for (const char* text : {"1:05:09 pm", "2/09/2008", "2/09/2008 1:05:09 pm", "2-09-2008 1-05-09 pm",
                             "01:05:09 02/09/2008", "2008-02-09 13-05-09", ""}) {
        EXPECT_EQ(FormatLocalTime(time, LocalTimeStyle{style++}), text);
    }
}

TEST(TimeText, FormatsDurationsAndCarriesARoundedFraction) {
    const std::tuple<double, const char*, const char*> cases[] = {
        {0.0000005, "500 ns", "500 ns"},
        {0.0000015, "2 \u00B5s", "1.500 \u00B5s"},
        {0.0012345, "1.235 ms", "1.234500 ms"},
        {1 - 0x1p-40, "1.000000 s", "999.999999 ms"},
        {2 - 0x1p-40, "2.000000 s", "2.000000000 s"},
        {60 - 0x1p-40, "1:00.000000", "1:00.000000000"},
        {-75.5, "-1:15.500000", "-1:15.500000000"},
        {3600 - 0x1p-40, "1:00:00", "59:59.999999999"},
        {7323 - 0x1p-30, "2:02:02", "2:02:02"},
    };
    for (const auto& [seconds, micro, nano] : cases) {
        EXPECT_EQ(FormatDurationMicro(seconds), micro);
        EXPECT_EQ(FormatDurationNano(seconds), nano);
    }
    EXPECT_EQ(FormatDurationNano(NAN), FormatDurationNano(INFINITY));
    EXPECT_EQ(FormatHoursMinutesSeconds(3725.5, 1), "01:02:05.5");
    EXPECT_EQ(FormatHoursMinutesSeconds(59.999, 2), "00:01:00.00");
    EXPECT_EQ(FormatHoursMinutesSeconds(59.999, 0), "00:00:59");
    EXPECT_EQ(FormatHoursMinutesSeconds(-1.25, 2), "-00:00:01.25");
}

TEST(TimeText, ParsesLocalTimes) {
    const test::ScopedTimeZone zone("Europe/London");
    EXPECT_EQ(ParseDateTimeText("2007/01/01T00:00:01.25"), 1.25);
    EXPECT_EQ(ParseDateTimeText("2007-01-01 00:00:00:05"), 0.05);
    EXPECT_EQ(ParseDateTimeText("2007-07-01 01:00:00"), 181 * 86'400);
    for (const char* text : {"", "2007-01-01 00:00", "99999999999-01-01 00:00:00"}) {
        EXPECT_EQ(ParseDateTimeText(text), -1.0) << text;
    }

    constexpr uint64_t kEpoch = kTickEpochUnixSeconds * kNanosecondsPerSecond;
    EXPECT_EQ(ParseTimeText("date Mon  jan 1 12:00:01.5 am 2007"), kEpoch + 1'005'000'000);
    EXPECT_EQ(ParseTimeText("date Mon Jan 1 1:00:00 PM 2007"), kEpoch + 13 * 3600 * kNanosecondsPerSecond);
    EXPECT_EQ(ParseTimeText("Mon Jan 1 1:00:00 2007"), 0U);
    EXPECT_EQ(ParseTimeText("date Mon Jan 1 1:00:00 1969"), 0U);
}

}  // namespace
}  // namespace vyrdax
