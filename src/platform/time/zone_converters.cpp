// The three kinds of ITimeZoneConverter.
#include "platform/time/time_zones.h"

namespace vyrdax {
namespace {

class NoDaylightSavingsTime final : public ITimeZoneConverter {
public:
    int32_t Convert(int64_t /*utc_ticks*/) override { return 0; }
};

int64_t TransitionTicks(const ZoneTransition& transition) {
    return DateTimeToTicks(transition.date) + transition.shift * kTicksPerSecond;
}

// The day on which a recurring transition falls in `year`.
ZoneTransition InYear(ZoneTransition transition, uint16_t year) {
    DateTimeRecord& date = transition.date;
    const int day = 7 * date.day - 6 + (date.day_of_week - DayOfWeek(1, date.month, year) + 7) % 7;
    date.day = day > DaysInMonth(date.month, year) ? day - 7 : day;
    date.year = year;
    return transition;
}

// One dated pair of transitions.
class AbsoluteDaylightSavingsTime : public ITimeZoneConverter {
public:
    explicit AbsoluteDaylightSavingsTime(const TimeZoneRecord& zone)
        : zone_(zone),
          start_(TransitionTicks(zone.daylight_start)),
          end_(TransitionTicks(zone.daylight_end)) {}

    int32_t Convert(int64_t utc_ticks) override {
        const bool northern = zone_.daylight_start.date.month < zone_.daylight_end.date.month;
        const bool started = utc_ticks >= start_;
        const bool ended = utc_ticks >= end_;
        const bool daylight = northern ? started && !ended : started || !ended;
        return daylight ? zone_.daylight_bias : zone_.standard_bias;
    }

protected:
    void MoveToYear(uint16_t year) {
        start_ = TransitionTicks(InYear(zone_.daylight_start, year));
        end_ = TransitionTicks(InYear(zone_.daylight_end, year));
    }

private:
    TimeZoneRecord zone_;
    int64_t start_;
    int64_t end_;
};

// A recurring pair, dated for the year last asked about.
class Win32RelativeDaylightSavingsTime final : public AbsoluteDaylightSavingsTime {
public:
    using AbsoluteDaylightSavingsTime::AbsoluteDaylightSavingsTime;

    int32_t Convert(int64_t utc_ticks) override {
        if (utc_ticks < year_start_ || utc_ticks >= year_end_) {
            const uint16_t year = TicksToDateTime(utc_ticks).year;
            MoveToYear(year);
            ComputeYearBounds(year);
        }
        return AbsoluteDaylightSavingsTime::Convert(utc_ticks);
    }

private:
    void ComputeYearBounds(uint16_t year) {
        year_start_ = DateTimeToTicks({.day = 1, .month = 1, .year = year});
        year_end_ = DateTimeToTicks({.day = 31, .month = 12, .year = year}) + kTicksPerDay;
    }

    int64_t year_start_ = 0;
    int64_t year_end_ = 0;
};

}  // namespace

std::unique_ptr<ITimeZoneConverter> CreateTimeZoneConverter(const TimeZoneRecord& zone) {
    if (!zone.has_daylight_saving) return std::make_unique<NoDaylightSavingsTime>();
    if (zone.daylight_start.date.year == 0 && zone.daylight_end.date.year == 0) {
        return std::make_unique<Win32RelativeDaylightSavingsTime>(zone);
    }
    return std::make_unique<AbsoluteDaylightSavingsTime>(zone);
}

}  // namespace vyrdax
