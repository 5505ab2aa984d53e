#include "sim/bus.h"

#include "messages/wire/message_frame.h"

namespace vyrdax::sim {

BusFrame::BusFrame(const DaxMessage& record) : record_(record) {
    if (const ByteView payload = LongPayload(record); !payload.empty()) {
        long_payload_ = std::make_shared<Bytes>(payload.begin(), payload.end());
    }
    record_.extraData = long_payload_ ? long_payload_->data() : nullptr;
}

ByteView BusFrame::Payload() const {
    if (long_payload_) return *long_payload_;
    return {record_.data, std::min<size_t>(record_.dataLength, sizeof record_.data)};
}

BusFrame CanFrame(NetworkId network, uint32_t identifier, ByteView data) {
    constexpr uint32_t kLastStandardIdentifier = 0x7FF;
    DaxMessage record{};
    record.networkIdLow = static_cast<uint8_t>(network);
    record.networkIdHigh = static_cast<uint8_t>(network >> 8);
    record.arbitrationId = identifier;
    if (identifier > kLastStandardIdentifier) record.status = DAX_STATUS_EXTENDED_ID;
    record.dataLength = static_cast<uint8_t>(data.size());
    record.protocol = DAX_PROTOCOL_CAN;
    CopyBytes(data, record.data);

    Bytes long_payload(data.begin(), data.end());
    if (data.size() > sizeof record.data) {
        record.protocol = DAX_PROTOCOL_CAN_FD;
        record.hasExtraData = 1;
        record.extraData = long_payload.data();
    }
    return BusFrame(record);
}

Bus::Tap::Tap(Bus& bus, Listener listener) : bus_(bus), listener_(std::move(listener)) {
    const std::lock_guard lock(bus_.mutex_);
    bus_.taps_.push_back(this);
}

Bus::Tap::~Tap() {
    const std::lock_guard lock(bus_.mutex_);
    std::erase(bus_.taps_, this);
}

bool Bus::Tap::IsAlone() const {
    const std::lock_guard lock(bus_.mutex_);
    return bus_.taps_.size() == 1;
}

void Bus::Deliver(const BusFrames& frames, const Tap* sender) {
    const std::lock_guard lock(mutex_);
    for (const Tap* tap : taps_) {
        if (tap != sender) tap->listener_(frames);
    }
}

}  // namespace vyrdax::sim
