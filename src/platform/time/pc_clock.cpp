#include "platform/time/pc_clock.h"

#include <algorithm>
#include <atomic>

#include "platform/os/local_time.h"
#include "platform/time/calendar.h"

namespace vyrdax {
namespace {

constinit std::atomic<bool> override_enabled = false;
constinit std::atomic<uint32_t> override_value = 0;

}  // namespace

uint32_t GetTimeMs() {
    if (override_enabled) return override_value;
    return static_cast<uint32_t>(std::chrono::floor<Milliseconds>(Now().time_since_epoch()).count());
}

void SetTimeOverride(bool enabled) {
    override_enabled = enabled;
}

void SetTimeOverrideValue(uint32_t milliseconds) {
    override_value = milliseconds;
}

TimerPeriod& TimerPeriod::Instance() {
    static constinit TimerPeriod instance;
    return instance;
}

uint32_t TimerPeriod::Set(uint32_t milliseconds) {
    constexpr uint32_t kLongestPeriod = 1'000'000;
    if (milliseconds == 0) return 0;
    const auto shortest = os::TimerResolutionMs();
    period_ = shortest ? std::min(std::max(milliseconds, *shortest), kLongestPeriod) : 0;
    return period_;
}

const PcTimeBase& PcTimeBase::Get(Duration correction) {
    static const PcTimeBase kBase{
        .counter = Now(),
        .time = Duration(GetUnixTimeNs()) - std::chrono::seconds(kTickEpochUnixSeconds) + correction};
    return kBase;
}

}  // namespace vyrdax
