#include "sim/topics/load.h"

#include "catalogue/networks.h"

#include <algorithm>
#include <bit>

namespace vyrdax::sim {
namespace {

constexpr uint64_t kFramesPerStep = 2000;
constexpr size_t kMaxBacklog = 1 << 20;
constexpr size_t kCanFdLength = 64;
constexpr uint32_t kFirstIdentifier = 0x100;
constexpr Duration kPause = 1ms;
constexpr Duration kOfflinePause = 10ms;
// A bus does not hurry because the simulator was held up, so only this much lost time is made good.
constexpr Duration kMaxDebt = 20ms;

static_assert(std::endian::native == std::endian::little, "frame numbers are copied as they stand");

}  // namespace

void Load::Start(const LoadPlan& plan) {
    plan_ = plan;
    // A model that lists no networks, as the Quarrin and the Tovel, leaves them to its units, which have HS
    // CAN.
    const auto& networks = device_.Port().GetSupportedNetworks();
    const int32_t network = NetworkIdToDeviceIndex(DAX_NETWORK_HS_CAN);
    if (!networks.empty() && !networks.contains(static_cast<uint32_t>(network))) plan_.frames = 0;
    paid_until_ = RealNow();
    device_.After({}, [this, run = ++run_] { Step(run); });
}

void Load::Step(uint64_t run) {
    if (run != run_ || plan_.frames == 0) return;
    Duration pause = kPause;
    if (!traffic_.IsOn() || device_.LinkCount() == 0) {
        paid_until_ = RealNow();
        pause = kOfflinePause;
    } else if (device_.Backlog() < kMaxBacklog) {
        const uint64_t count = std::min({FramesDue(), plan_.frames, kFramesPerStep});
        Generate(count);
        if (count == kFramesPerStep) pause = {};
    }
    device_.After(pause, [this, run] { Step(run); });
}

uint64_t Load::FramesDue() {
    if (plan_.frames_per_second == 0) return plan_.frames;
    const Duration interval = std::max<Duration>(Duration(1s) / plan_.frames_per_second, 1ns);
    const TimePoint now = RealNow();
    paid_until_ = std::max(paid_until_, now - kMaxDebt - interval);
    const int64_t due = std::min<int64_t>((now - paid_until_) / interval, kFramesPerStep);
    paid_until_ += due * interval;
    return due;
}

void Load::Generate(size_t count) {
    if (count == 0) return;
    Bytes payload(kCanFdLength);
    const DaxMessage classic = CanFrame(DAX_NETWORK_HS_CAN, 0, ByteView(payload).first(8)).Record();
    const BusFrame can_fd = CanFrame(DAX_NETWORK_HS_CAN, 0, payload);
    if (plan_.can_fd_every != 0) long_payloads_.resize(count * kCanFdLength);

    records_.assign(count, classic);
    for (size_t i = 0; i < count; ++i, ++sent_) {
        DaxMessage& record = records_[i];
        if (plan_.can_fd_every != 0 && (sent_ + 1) % plan_.can_fd_every == 0) {
            record = can_fd.Record();
            record.extraData = &long_payloads_[i * kCanFdLength];
            CopyBytes(BytesOf(sent_), {record.extraData, kCanFdLength});
        }
        record.arbitrationId = kFirstIdentifier + static_cast<uint8_t>(sent_);
        CopyBytes(BytesOf(sent_), record.data);
    }
    plan_.frames -= count;
    traffic_.Deliver(records_);
}

}  // namespace vyrdax::sim
