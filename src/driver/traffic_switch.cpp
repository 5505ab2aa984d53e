// Switching a device's network traffic on and off, and keeping it on.
#include "driver/dravik.h"
#include "platform/log/api_log.h"

namespace vyrdax {
namespace {

constexpr Milliseconds kKeepAliveInterval = 1250ms;
// It has no texts.
constexpr Error kTrafficBlocked{260};

}  // namespace

// Returns whether the device is to be told; nothing on failure.
std::optional<bool> cvyrDravik::SetTrafficWanted(bool on) {
    ApiLog("cvyrDravik::EnableNetworkComm", LogKind::Message,
           on ? "m_bEnableTimeoutLogic enabled" : "m_bEnableTimeoutLogic disabled");
    if (on && !CheckLink("cvyrDravik::EnableNetworkComm")) return std::nullopt;
    if (on && info_.GetStatusBlock().value_or(StatusBlock{}).status_word == StatusBlock::kTrafficBlocked) {
        AddError(kTrafficBlocked);
    }
    link_.WatchForSilence(on);
    traffic_on_ = on;
    last_keep_alive_ = Now();
    return link_.WithTransport(std::optional<bool>(), [&](cvyrdaxDevice& transport) {
        return transport.UpdateNetworkCommCount(on);
    });
}

bool cvyrDravik::EnableNetworkComm(bool on) {
    const std::lock_guard lock(traffic_mutex_);
    const auto tell_device = SetTrafficWanted(on);
    return tell_device &&
           (!*tell_device || commands_.Send(Command::Traffic, TrafficSwitch{.on = on}.Encode()));
}

bool cvyrDravik::EnableNetworkComEx(bool on, NetworkId network_id) {
    if (network_id >= kNoNetwork) return Fail(Error::InvalidNetworkId);
    const TrafficSwitch traffic{.on = on, .network_id = static_cast<uint16_t>(network_id)};
    return commands_.Send(traffic.Code(), traffic.Encode(), SplitNetworkId(network_id).channel);
}

bool cvyrDravik::EnableNetworkCommOn(std::span<const uint32_t> network_ids) {
    const std::lock_guard lock(traffic_mutex_);
    if (!SetTrafficWanted(true).has_value()) return false;
    bool all_sent = true;
    for (const uint32_t id : network_ids) all_sent &= EnableNetworkComEx(true, id);
    return all_sent;
}

bool cvyrDravik::SendKeepAlive() {
    // A reader must not be held up by a full queue, whose frames show the device that the host is there
    // anyway.
    return link_.Queue().Push(kMainChannel, KeepAliveFrame().View(), 0ms) == TransmitQueue::Result::Queued;
}

void cvyrDravik::KeepAlive() {
    if (!traffic_on_) return;
    const TimePoint now = Now();
    if (now - last_keep_alive_.load() > kKeepAliveInterval && SendKeepAlive()) last_keep_alive_ = now;
}

}  // namespace vyrdax
