#include "sim/topics/traffic.h"

#include "messages/wire/message_frame.h"
#include "messages/wire/reports.h"
#include "platform/time/calendar.h"

namespace vyrdax::sim {
namespace {

constexpr auto kHeartbeatInterval = 100ms;

// Only the sender knows that it was the sender, and its own tag for the frame.
BusFrame AsOthersHearIt(DaxMessage record) {
    record.status &= ~DAX_STATUS_TRANSMITTED;
    record.descriptionId = 0;
    return BusFrame(record);
}

}  // namespace

Traffic::Traffic(Device& device)
    : device_(device),
      clock_(*device.Get<DeviceClock>()),
      tap_(device.GetBus(), [this](const BusFrames& frames) {
          // On our own thread: the sender holds its device's lock, and must not take ours too.
          device_.After({}, [this, frames] { Hear(frames); });
      }) {
    const auto application = device.Get<Application>();
    application->OnTransmit([this](Channel channel, auto records) { Transmit(channel, records); });
    for (const Command command : {Command::Traffic, Command::NetworkTraffic}) {
        application->On(command, [this](const Request& request) { Switch(request); });
    }
    application->On(Command::NetworkEnables, [](const Request& request) { request.Reply(); });
    for (const Command command : {Command::KeepAlive, Command::NetworkTimeouts, Command::Shutdown}) {
        application->Ignore(command);
    }
    device.After(kHeartbeatInterval, [this] { Beat(); });
}

void Traffic::OnRestart() {
    on_ = false;
    exceptions_.clear();
}

void Traffic::Switch(const Request& request) {
    const auto change = TrafficSwitch::Decode({request.kind, request.code, request.data});
    if (!change) return request.Judge(CommandStatus::InvalidData);
    if (!change->network_id) {
        on_ = change->on;
        exceptions_.clear();
    } else if (change->on == on_) {
        exceptions_.erase(*change->network_id);
    } else {
        exceptions_.insert(*change->network_id);
    }
}

bool Traffic::Carries(NetworkId network) const {
    const auto [channel, plain_id] = SplitNetworkId(network);
    const auto& supported = device_.Port().GetSupportedNetworks();
    return channel < device_.ChannelCount() && on_ != exceptions_.contains(network) &&
           (supported.empty() || supported.contains(NetworkIdToDeviceIndex(plain_id)));
}

void Traffic::Deliver(std::span<DaxMessage> records, Channel channel) {
    if (!IsOn() || !device_.RunsApplication(channel)) return;
    const TickWords time = SplitTicks(clock_.Ticks());
    encoded_.clear();
    for (DaxMessage& record : records) {
        record.hardwareTimeLow = time.low;
        record.hardwareTimeHigh = time.high;
        AppendReceived(record, encoded_);
    }
    device_.Send(encoded_, channel);
}

void Traffic::Transmit(Channel channel, std::span<DaxMessage> records) {
    transmit_count_ += records.size();
    if (!IsOn()) return;
    for (DaxMessage& record : records) record.status |= DAX_STATUS_TRANSMITTED;
    if (echo_) Deliver(records, channel);
    if (tap_.IsAlone()) return;

    BusFrames frames;
    frames.reserve(records.size());
    for (const DaxMessage& record : records) {
        if (BusFrame frame = AsOthersHearIt(record); Carries(frame.Network()))
            frames.push_back(std::move(frame));
    }
    if (!frames.empty()) tap_.Send(frames);
}

void Traffic::Hear(const BusFrames& frames) {
    for (const BusFrame& frame : frames) {
        if (!Carries(frame.Network())) continue;
        DaxMessage record = frame.Record();
        Deliver({&record, 1}, SplitNetworkId(frame.Network()).channel);
    }
}

void Traffic::Beat() {
    if (IsOn()) device_.Send(EncodeHeartbeat());
    device_.After(kHeartbeatInterval, [this] { Beat(); });
}

}  // namespace vyrdax::sim
