#include "platform/time/clock_sync.h"

#include <algorithm>

namespace vyrdax {
namespace {

// How slow an answer may be, and how far apart the offsets that lock may lie. A row serves two levels.
struct Limits {
    Duration round_trip;
    Duration tolerance;
};

constexpr Limits kLimits[] = {{1ms, 1ms}, {1500us, 1ms},  {2ms, 1ms},  {2500us, 1ms}, {3ms, 1ms},
                              {6ms, 2ms}, {10ms, 2500us}, {20ms, 3ms}, {40ms, 5ms}};
constexpr size_t kHighestLevel = 2 * std::size(kLimits) - 1;

constexpr Duration kCollectingWindow = 6ms;
constexpr Duration kLockedWindow = 250ms;
constexpr Duration kLargestStep = 50us;
constexpr Duration kAnswerTimeout = 1s;
constexpr Duration kGapAfterLateStamp = 10us;
// 146 years. A wilder time from a device is held to this, so that no sum here overflows.
constexpr Duration kLongestDeviceTime{int64_t{1} << 62};

Duration FromTickWords(TickWords words) {
    const uint64_t ticks = std::min<uint64_t>(JoinTicks(words), INT64_MAX / kNanosecondsPerTick);
    return Duration(ticks * kNanosecondsPerTick);
}

TickWords ToTickWords(Duration time) {
    return SplitTicks((std::max(time, 0ns).count() + kNanosecondsPerTick / 2) / kNanosecondsPerTick);
}

}  // namespace

void cvyrSystemTimeSync::SetCallbacks(DeliverCallback deliver, DeviceTimeCallback device_time) {
    deliver_ = deliver;
    device_time_ = device_time;
}

void cvyrSystemTimeSync::ClearCallbacks() {
    SetCallbacks(ToTickWords, FromTickWords);
}

void cvyrSystemTimeSync::Reset() {
    state_ = {};
    synchronized_ = false;
    started_ = false;
}

void cvyrSystemTimeSync::Restart() {
    Reset();
    state_.running = IsClockStarted();
}

void cvyrSystemTimeSync::Start() {
    if (started_) return;
    const PcTimeBase& base = PcTimeBase::Get();
    base_time_ = base.time;
    StartClock(base.counter);
    Restart();
    started_ = true;
}

Duration cvyrSystemTimeSync::Poll(TimeSyncDevice& device) {
    Start();
    const Duration until_due = state_.last_reply_time + RampWindow() - GetElapsed();
    if (until_due > 0ns) return until_due;
    Tick(device);
    // An answer ends the wait by itself. Without a request the transmit queue was in the way.
    if (!state_.request_outstanding) return kCollectingWindow;
    return std::max(state_.request_time + kAnswerTimeout - GetElapsed(), kCollectingWindow);
}

void cvyrSystemTimeSync::Tick(TimeSyncDevice& device) {
    if (!MayRequest() || device.GetTxFifoCount() != 0) return;
    if (device.IsConnected()) {
        device.SendHWTimeRequest();
    } else {
        device.TransmitTimeRequest({.dataLength = 1, .arbitrationId = 0x300, .data = {1}});
    }
    NoteRequest();
}

void cvyrSystemTimeSync::NoteRequest() {
    if (!MayRequest()) return;
    state_.request_time = GetElapsed();
    state_.request_outstanding = true;
}

bool cvyrSystemTimeSync::MayRequest() const {
    if (!state_.running) return false;
    return !state_.request_outstanding || GetElapsed() - state_.request_time >= kAnswerTimeout;
}

Duration cvyrSystemTimeSync::RampWindow() const {
    return synchronized_ ? kLockedWindow : kCollectingWindow;
}

void cvyrSystemTimeSync::OnSyncReply(uint32_t low, uint32_t high) {
    if (!state_.request_outstanding) return;
    state_.request_outstanding = false;

    const Duration now = GetElapsed();
    const Duration round_trip = now - state_.request_time;
    const Limits& limits = kLimits[state_.level / 2];
    if (round_trip > limits.round_trip) {
        state_.level = std::min(state_.level + 1, kHighestLevel);
        state_.last_reply_time = now - RampWindow() - 3ms;  // due again at once
        return;
    }
    if (state_.level >= 2) state_.level -= 2;

    // The device is taken to have read its clock 60 % of the way through the round trip.
    const Duration offset = state_.request_time + round_trip * 3 / 5 - DeviceTime({low, high});
    if (!synchronized_) {
        Collect(offset, limits.tolerance, now);
        return;
    }
    state_.base_offset += state_.step;
    state_.step = std::clamp(offset - state_.base_offset, -kLargestStep, kLargestStep);
    state_.ramp_start = state_.request_time;
    state_.last_reply_time = now;
}

void cvyrSystemTimeSync::Collect(Duration offset, Duration tolerance, Duration now) {
    Duration deviations{};
    for (const Duration sample : std::span(state_.samples).first(state_.sample_count)) {
        if (std::chrono::abs(sample - offset) > tolerance) {
            state_.sample_count = 0;
            return;
        }
        deviations += sample - offset;
    }
    state_.samples[state_.sample_count++] = offset;
    state_.last_reply_time = now;
    if (state_.sample_count < kSamplesToLock) return;
    state_.base_offset = offset + deviations / int64_t{kSamplesToLock};
    synchronized_ = true;
}

void cvyrSystemTimeSync::ConvertDeviceTime(std::span<DaxMessage> messages) {
    if (!synchronized_ || messages.empty()) return;
    const Duration offset = CurrentOffset();
    for (DaxMessage& message : messages) Convert(message.hardwareTimeLow, message.hardwareTimeHigh, offset);
}

void cvyrSystemTimeSync::ConvertDeviceTime(uint32_t& low, uint32_t& high) {
    if (synchronized_) Convert(low, high, CurrentOffset());
}

Duration cvyrSystemTimeSync::CurrentOffset() const {
    const Duration into_ramp = std::min(GetElapsed() - state_.ramp_start, kLockedWindow);
    return state_.base_offset + state_.step * into_ramp.count() / kLockedWindow.count();
}

Duration cvyrSystemTimeSync::DeviceTime(TickWords words) const {
    return std::clamp(device_time_(words), 0ns, kLongestDeviceTime);
}

void cvyrSystemTimeSync::Convert(uint32_t& low, uint32_t& high, Duration offset) {
    const Duration time = DeviceTime({low, high}) + offset;
    state_.last_output = time < state_.last_output ? state_.last_output + kGapAfterLateStamp : time;
    const TickWords words = deliver_(base_time_ + state_.last_output);
    low = words.low;
    high = words.high;
}

}  // namespace vyrdax
