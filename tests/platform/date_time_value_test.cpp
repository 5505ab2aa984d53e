/*
 * Checks how DateTimeValue reads dates, times and durations from text, writes them back and counts
 * in days. Tables of inputs run through a loop that parses each row, with the word refused
 * standing for a failed date. The day arithmetic runs in a fixed time zone, so its local hours do
 * not depend on the machine.
 */
#include "platform/time/date_time_value.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_time_zone.h"

namespace vyrdax {
namespace {

using enum DateOrder;

std::string Text(const DateTimeValue& value) {
    return value.ToDateText(YearMonthDayStrict, "-");
}

TEST(DateTimeValue, ParsesDatesAndTimes) {
    // An empty time means midnight. PM turns 7:05 into 19:05, and AM turns 12:30 into 0:30. The
    // strict order refuses the one-digit hour in 7:05:09.
    const std::tuple<const char*, DateOrder, const char*, const char*> cases[] = {
        {"2/29/2024", MonthDayYear, "", "2024-2-29 0:0:0"},
        {"29-2-2024", DayMonthYear, "7:05 PM", "2024-2-29 19:5:0"},
        {"2024-02-29", YearMonthDay, "12:30:15-05 AM", "2024-2-29 0:30:15"},
        {"2024-02-29", YearMonthDay, "10.20", "2024-2-29 10:20:0"},
        {"2024/02/29", YearMonthDayStrict, "07:05:09:123456", "2024-2-29 7:5:9"},
        {"2/29/24", MonthDayYear, "", "refused"},
        {"13/01/2024", MonthDayYear, "", "refused"},
        {"1/1x/2024", MonthDayYear, "", "refused"},
        {"2024/02/29", YearMonthDay, "7", "refused"},
        {"2024/02/29", YearMonthDayStrict, "7:05:09", "refused"},
        {"2024/02/29", YearMonthDayStrict, "24:00:00", "refused"},
    };
    for (const auto& [date, order, time, expected] : cases) {
        DateTimeValue value;
        EXPECT_EQ(value.Parse(date, order, time) ? Text(value) : "refused", expected) << date << " " << time;
    }
    EXPECT_TRUE(IsDateTimeText("2024/02/29 07:05:09"));
    EXPECT_FALSE(IsDateTimeText("2024/02/29  07:05:09"));
}

TEST(DateTimeValue, ParsesDurations) {
    using enum DurationResult;
    // The number of parts decides what a part is: 60 in 60:05 is minutes, 75 alone is seconds. In
    // 24:x:00 hours and minutes are both wrong, and the minutes are reported.
    const std::pair<const char*, DurationResult> refused[] = {
        {" \t", Empty},       {"24:00:00", BadHours}, {"60:05", BadMinutes}, {"24:x:00", BadMinutes},
        {"5:60", BadSeconds}, {"75", BadSeconds},     {"1:-5", BadSeconds},  {"nan", BadSeconds},
        {"1:2:3:4", BadForm}, {"-", BadForm}};
    DateTimeValue value;
    for (const auto& [text, result] : refused) EXPECT_EQ(value.ParseDuration(text), result) << text;

    ASSERT_EQ(value.ParseDuration("-1:30: 15.25"), Success);
    EXPECT_EQ(value.ToSeconds(), -5415.25);
    EXPECT_EQ(DateTimeValue::FromNanoseconds(value.ToNanoseconds()).ToTimeText(true), "-01:30:15.25");
    ASSERT_EQ(value.ParseDuration("9:59.9999999999"), Success);
    EXPECT_EQ(value.ToTimeText(true), "00:10:00");
    // INT64_MIN has no positive counterpart, so negating it on the way would overflow.
    EXPECT_EQ(DateTimeValue::FromNanoseconds(INT64_MIN).ToNanoseconds(), INT64_MIN);
}

TEST(DateTimeValue, AddsCalendarDaysAlsoInSummer) {
    const test::ScopedTimeZone zone("Europe/Berlin");
    DateTimeValue value;
    ASSERT_TRUE(value.FromUnixTime(kTickEpochUnixSeconds));
    EXPECT_EQ(value.ToUnixTime(), kTickEpochUnixSeconds);
    const DateTimeValue start = value;

    ASSERT_TRUE(value.AddDays(181) && value.AddDays(1));
    EXPECT_EQ(Text(value), "2007-7-2 1:0:0");
    EXPECT_TRUE(value.IsAfter(start));
    EXPECT_FALSE(value.AddDays(INT32_MAX));
    // The steps 181 + 1 + 36525 - 36525 - 182 add up to zero, so the refused step above must have
    // left the value as it was.
    ASSERT_TRUE(value.AddDays(36'525) && value.AddDays(-36'525 - 182));
    EXPECT_TRUE(value.Equals(start, true));
    EXPECT_EQ(DayNumber(1, 1, 2000), 2'451'545);
}

}  // namespace
}  // namespace vyrdax
