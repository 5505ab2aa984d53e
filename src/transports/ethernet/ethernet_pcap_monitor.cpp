// The capture object as a plain monitor: frames become message records, and records become frames.
#include "messages/message_fields.h"
#include "platform/time/calendar.h"
#include "transports/ethernet/ethernet_pcap.h"

namespace vyrdax {
namespace {

constexpr uint8_t kCaptureTimeKind = 0x80 | DAX_TIME_25_NS;

uint64_t TicksOf(std::chrono::microseconds unix_time) {
    constexpr uint64_t kTicksPerMicrosecond = kTicksPerSecond / 1'000'000;
    const auto since_epoch = unix_time - std::chrono::seconds(kTickEpochUnixSeconds);
    return static_cast<uint64_t>(since_epoch.count()) * kTicksPerMicrosecond;
}

}  // namespace

DaxMessage cvyrEthernetPCAP::FrameToMessage(Bytes frame, const CapturedFrameSlot& slot, NetworkId network) {
    DaxMessage record{.status = DAX_STATUS_CONVERTED,
                      .systemTimeLow = slot.queued_ms,
                      .systemTimeHigh = static_cast<uint16_t>(network),
                      .hardwareTimeKind = kCaptureTimeKind,
                      .protocol = DAX_PROTOCOL_ETHERNET};
    SetMessageNetworkId(record, network);
    SetMessageHardwareTime(record, TicksOf(slot.capture_time));
    const size_t leading = CopyBytes(frame, MutableBytesOf(record.arbitrationId));
    CopyBytes(ByteView(frame).subspan(leading), record.data);

    if (const auto description_id = sent_frames_.Match(frame)) {
        record.descriptionId = *description_id;
        record.status |= DAX_STATUS_TRANSMITTED;
    }
    Bytes& kept = extra_data_.emplace_back(std::move(frame));
    SetMessageExtraData(record, kept.data(), static_cast<uint16_t>(kept.size()));
    return record;
}

std::optional<DaxMessage> cvyrEthernetPCAP::TakeMonitorFrame(const CapturedFrameSlot& slot,
                                                             NetworkId network) {
    const ByteView frame = slot.Frame();
    if (!LongFrameJoiner::IsPiece(frame))
        return FrameToMessage(Bytes(frame.begin(), frame.end()), slot, network);

    auto joined = long_frames_.Add(frame);
    if (!joined) return std::nullopt;
    DaxMessage record = FrameToMessage(std::move(joined->bytes), slot, network);
    record.status2 = DAX_STATUS2_JOINED;
    if (joined->too_short) record.status2 |= DAX_STATUS2_SHORT_FRAME;
    if (joined->checksum_wrong) record.status2 |= DAX_STATUS2_CHECKSUM_ERROR;
    if (joined->too_short || joined->checksum_wrong) record.status |= DAX_STATUS_ERROR;
    return record;
}

std::optional<size_t> cvyrEthernetPCAP::GetMessages(std::span<DaxMessage> records, NetworkId network) {
    if (!library_) return std::nullopt;
    const std::lock_guard lock(read_mutex_);
    extra_data_.clear();
    size_t count = 0;
    ring_.Consume([&](const CapturedFrameSlot& slot) {
        if (count == records.size()) return false;
        if (const auto record = TakeMonitorFrame(slot, network)) records[count++] = *record;
        return true;
    });
    sent_frames_.Expire();
    return count;
}

size_t cvyrEthernetPCAP::TxMessages(std::span<const DaxMessage> records) {
    std::vector<OutgoingFrame> frames;
    for (const DaxMessage& record : records) {
        const auto [bytes, length] = GetMessageExtraData(record);
        if (!record.hasExtraData || !bytes || length == 0) continue;
        const size_t size = std::min<size_t>(length, kMaxStoredFrameSize);
        frames.push_back({Bytes(bytes, bytes + size), record.descriptionId, GetTimeMs()});
    }
    const size_t count = frames.size();
    outbox_.AddFrames(std::move(frames));
    return count;
}

}  // namespace vyrdax
