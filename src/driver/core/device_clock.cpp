#include "driver/core/device_clock.h"

#include <utility>

#include "messages/message_fields.h"
#include "messages/wire/message_frame.h"

namespace vyrdax {

// These run on the receive thread, which must not wait for room in the queue. A request that finds none is
// made again later.
class DeviceClock::SyncRequests final : public TimeSyncDevice {
public:
    explicit SyncRequests(DeviceClock& clock) : clock_(clock) {}

    size_t GetTxFifoCount() override { return clock_.queue_.Waiting(kMainChannel); }
    bool IsConnected() override { return clock_.connected_; }
    void SendHWTimeRequest() override { clock_.Probe(); }
    void TransmitTimeRequest(const DaxMessage& request) override {
        clock_.queue_.Push(kMainChannel, 1, 0ms,
                           [&](MutableByteView room) { return EncodeTransmit(request, {}, room); });
    }

private:
    DeviceClock& clock_;
};

bool DeviceClock::AwaitSynchronised() {
    return PollUntil(1s, 5ms, [&] { return sync_.IsSynchronized(); });
}

std::optional<uint64_t> DeviceClock::RequestHWTime() {
    const auto time = commands_.Request(Command::Time).Read().U64Le();
    if (!time) return std::nullopt;
    return ToTicks(*time);
}

bool DeviceClock::SendHWTimeRequest() {
    {
        const std::lock_guard lock(mutex_);
        asked_ = true;
        answer_.reset();
    }
    return commands_.Send(Command::Time);
}

std::optional<uint64_t> DeviceClock::ReceiveHWTimeResponse(Milliseconds timeout) {
    const Deadline deadline(timeout);  // before the lock, as for a request's answer
    std::unique_lock lock(mutex_);
    answered_.wait_for(lock, deadline.Remaining(), [&] { return answer_.has_value(); });
    return std::exchange(answer_, std::nullopt);
}

double DeviceClock::GetTimeStampForMsg(const DaxMessage& message) const {
    if (ever_connected_) return message.hardwareTimeLow * 2.5e-8 + message.hardwareTimeHigh * 107.3741824;
    return message.hardwareTimeLow * 1e-5 + message.hardwareTimeHigh * 42949.67296;
}

void DeviceClock::Reset(bool scales_timestamps) {
    sync_.Reset();
    probed_ = false;
    connected_ = false;
    scales_timestamps_ = scales_timestamps;
}

void DeviceClock::SetConnected() {
    connected_ = true;
    ever_connected_ = true;
}

Milliseconds DeviceClock::Poll() {
    if (!synchronising_) return kForever;
    // Until the device has proved itself, the line belongs to the handshake.
    if (!connected_) return 5ms;
    SyncRequests requests(*this);
    return std::chrono::ceil<Milliseconds>(sync_.Poll(requests));
}

void DeviceClock::Probe() {
    probed_ = true;
    queue_.Push(kMainChannel, DeviceCommandFrame(Command::Time).View(), 0ms);
    queue_.Wake();
}

bool DeviceClock::OnTimeAnswer(ByteView data) {
    const auto time = ByteReader(data).U64Le();
    if (!time) return false;
    const TickWords ticks = SplitTicks(ToTicks(*time));
    sync_.OnSyncReply(ticks.low, ticks.high);

    const std::lock_guard lock(mutex_);
    if (!std::exchange(asked_, false)) return std::exchange(probed_, false);
    answer_ = JoinTicks(ticks);
    answered_.notify_all();
    return true;
}

void DeviceClock::Stamp(std::span<DaxMessage> messages) {
    const uint32_t now = GetTimeMs();
    const bool scaled = scales_timestamps_;
    for (DaxMessage& message : messages) {
        if (scaled) SetMessageHardwareTime(message, ToTicks(GetMessageHardwareTime(message)));
        message.hardwareTimeKind = DAX_TIME_25_NS;
        message.systemTimeLow = now;
        message.systemTimeKind = DAX_TIME_MILLISECONDS;
    }
    if (synchronising_) sync_.ConvertDeviceTime(messages);
}

// From 10 ns to 25 ns ticks. The top bit is a flag, and its place is what the doubling needs.
uint64_t DeviceClock::ToTicks(uint64_t device_time) const {
    constexpr uint64_t kTopBit = uint64_t{1} << 63;
    return scales_timestamps_ ? (device_time & kTopBit) | (device_time & ~kTopBit) * 2 / 5 : device_time;
}

}  // namespace vyrdax
