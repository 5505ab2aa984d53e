#include "transports/quarrin/channel_records.h"

#include <algorithm>

namespace vyrdax {
namespace {

constexpr size_t kMaxHostPayload = 32;
constexpr uint8_t kPad = 'U';

// Every header but that of the version ends with the payload's length.
constexpr size_t kShortHeaderSize = 3;
constexpr uint8_t kVersionType = kChannelRecordTypes[kControlChannel].to_host;
constexpr uint8_t kShortHeaderTypes[] = {0x10, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41, 0x50,
                                         0x51, 0x60, 0x61, 0x70, 0x71, 0x80, 0x81};
constexpr uint8_t kLongHeaderTypes[] = {0x52, 0x62};

constexpr size_t kInitialQueueSize = 4096;

}  // namespace

std::optional<uint32_t> ChannelOfRecordType(uint8_t type, uint8_t ChannelRecordTypes::*direction) {
    const auto* found = std::ranges::find(kChannelRecordTypes, type, direction);
    if (found == kChannelRecordTypes.end()) return std::nullopt;
    return static_cast<uint32_t>(found - kChannelRecordTypes.begin());
}

void AppendRecord(ByteWriter& out, uint8_t type, ByteView payload) {
    out.U8(type).U16Le(static_cast<uint16_t>(payload.size())).Append(payload);
}

Bytes EncodeHostRecords(uint8_t type, ByteView data, bool pad) {
    ByteWriter records;
    do {
        std::array<uint8_t, kMaxHostPayload> piece{};
        size_t size = std::min(data.size(), piece.size());
        CopyBytes(data, piece);
        data = data.subspan(size);
        if (pad && size % 2 != 0) piece.at(size++) = kPad;
        AppendRecord(records, type, ByteView(piece).first(size));
    } while (!data.empty());
    return records.Take();
}

ChannelDemultiplexer::ChannelDemultiplexer() {
    // A queue that is not quite full still takes all that is left of a record.
    for (size_t i = 0; i < kChannelRecordTypes.size(); ++i)
        queues_.emplace_back(kInitialQueueSize, kQueueLimit + UINT16_MAX);
}

size_t ChannelDemultiplexer::Feed(ByteView bytes, bool merge) {
    size_t used = 0;
    while (used < bytes.size()) {
        if (remaining_ == 0) {
            TakeHeaderByte(bytes[used++]);
            continue;
        }
        const ByteView payload = bytes.subspan(used, std::min(remaining_, bytes.size() - used));
        if (channel_) {
            ByteRingBuffer& queue = Queue(merge && channel_ != kControlChannel ? kMainChannel : *channel_);
            if (queue.Count() >= kQueueLimit || !queue.Write(payload)) break;
        }
        remaining_ -= payload.size();
        used += payload.size();
    }
    return used;
}

void ChannelDemultiplexer::Clear() {
    AbandonRecord();
    for (ByteRingBuffer& queue : queues_) queue.Clear();
}

// 0 for a byte that starts no record.
size_t ChannelDemultiplexer::HeaderSize(uint8_t type) {
    if (type == kVersionType) return 1;
    if (std::ranges::count(kShortHeaderTypes, type) != 0) return kShortHeaderSize;
    return std::ranges::count(kLongHeaderTypes, type) != 0 ? kLongHeaderSize : 0;
}

void ChannelDemultiplexer::TakeHeaderByte(uint8_t byte) {
    header_.at(header_size_++) = byte;
    const uint8_t type = header_.front();
    const size_t size = HeaderSize(type);
    if (header_size_ < size) return;
    header_size_ = 0;
    if (size == 0) return;

    channel_ = ChannelOfRecordType(type, &ChannelRecordTypes::to_host);
    remaining_ = type == kVersionType ? kVersionPayloadSize
                                      : ByteReader(header_).Skip(size - sizeof(uint16_t)).U16Le().value_or(0);
}

}  // namespace vyrdax
