#include "messages/wire/message_frame.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "messages/message_fields.h"

namespace vyrdax {
namespace {

// Traffic is the hot path, so its fields move as whole records instead of byte by byte.
static_assert(std::endian::native == std::endian::little, "the records below are little-endian on the wire");

constexpr uint8_t kHasDetails = 1;
constexpr uint8_t kHasLongPayload = 2;

struct Body {
    uint16_t network_id;
    uint8_t protocol;
    uint8_t flags;
    uint32_t status;
    uint32_t arbitration_id;
    uint16_t description_id;
    uint8_t header_length;
    uint8_t data_length;
    std::array<uint8_t, 8> data;
};
static_assert(sizeof(Body) == 24);

// The fields that most traffic leaves zero.
struct Details {
    uint32_t status2;
    uint32_t status3;
    uint32_t status4;
    uint8_t aux_high;
    uint8_t part_number;
    uint8_t aux_low;
    uint8_t reserved;

    bool Any() const { return (status2 | status3 | status4 | aux_high | part_number | aux_low) != 0; }
};
static_assert(sizeof(Details) == 16);

constexpr size_t kShortDataSize = sizeof(DaxMessage::data);
constexpr std::array<uint8_t, 7> kCanFdLengths = {12, 16, 20, 24, 32, 48, 64};

uint8_t ProtocolOf(const DaxMessage& message, uint8_t default_protocol) {
    return message.protocol == DAX_PROTOCOL_OF_NETWORK ? default_protocol : message.protocol;
}

// The payload's length as the record's counts give it.
size_t ClaimedLength(const DaxMessage& message, uint8_t protocol) {
    // A CAN FD record keeps its header count for the identifier's bytes.
    return protocol == DAX_PROTOCOL_CAN_FD ? message.dataLength : GetMessageExtraData(message).length;
}

// Whether a claimed length promises more than the eight data bytes of a record that has room for more.
bool NeedsPointer(uint8_t protocol, size_t claimed_length) {
    return claimed_length > kShortDataSize &&
           (protocol == DAX_PROTOCOL_CAN_FD || protocol == DAX_PROTOCOL_ETHERNET);
}

// The length of the payload behind the pointer; 0 when the record has no use for the pointer, in which case
// hosts leave anything there. Without the extra-data flag the pointer may be stale and is never read.
size_t LongLength(const DaxMessage& message, uint8_t default_protocol) {
    if (message.hasExtraData == 0) return 0;
    const uint8_t protocol = ProtocolOf(message, default_protocol);
    const size_t length = ClaimedLength(message, protocol);
    return NeedsPointer(protocol, length) || message.extraData != nullptr ? length : 0;
}

// A record as it will be written, after the frame's header.
class Contents {
public:
    Contents(const DaxMessage& message, uint16_t network_id, uint8_t default_protocol)
        : body_{.network_id = network_id,
                .protocol = ProtocolOf(message, default_protocol),
                .flags = 0,
                .status = message.status,
                .arbitration_id = message.arbitrationId,
                .description_id = message.descriptionId,
                .header_length = message.headerLength,
                .data_length = message.dataLength,
                .data = std::to_array(message.data)},
          details_{.status2 = message.status2,
                   .status3 = message.status3,
                   .status4 = message.status4,
                   .aux_high = message.auxHigh,
                   .part_number = message.partNumber,
                   .aux_low = message.auxLow,
                   .reserved = 0},
          payload_(LongPayload(message, default_protocol)) {
        body_.flags = (details_.Any() ? kHasDetails : 0) | (payload_.empty() ? 0 : kHasLongPayload);
    }

    void PadCanFd() {
        if (body_.protocol != DAX_PROTOCOL_CAN_FD || payload_.size() <= kShortDataSize) return;
        const auto* length = std::lower_bound(kCanFdLengths.begin(), kCanFdLengths.end(), payload_.size());
        if (length == kCanFdLengths.end()) return;
        body_.data_length = *length;
        padding_ = *length - payload_.size();
    }

    size_t Size() const {
        return sizeof body_ + ((body_.flags & kHasDetails) != 0 ? sizeof details_ : 0) + payload_.size() +
               padding_;
    }

    void WriteTo(uint8_t* out) const {
        out = std::copy_n(BytesOf(body_).data(), sizeof body_, out);
        if ((body_.flags & kHasDetails) != 0)
            out = std::copy_n(BytesOf(details_).data(), sizeof details_, out);
        if (!payload_.empty()) std::fill_n(std::copy(payload_.begin(), payload_.end(), out), padding_, 0);
    }

private:
    Body body_;
    Details details_;
    ByteView payload_;
    size_t padding_ = 0;
};

void WriteFrameStart(MutableByteView frame, uint8_t header, size_t length_field) {
    frame[0] = kFrameStart;
    frame[1] = header;
    frame[2] = static_cast<uint8_t>(length_field);
    frame[3] = static_cast<uint8_t>(length_field >> 8);
}

void WriteTrailer(MutableByteView frame) {
    frame[frame.size() - 2] = FrameChecksum(frame.subspan(1, frame.size() - 1 - kMessageTrailerSize));
    frame.back() = kMessageEnd;
}

void ReadBody(const Body& body, DaxMessage& message) {
    SetMessageNetworkId(message, body.network_id);
    message.protocol = body.protocol;
    message.status = body.status;
    message.arbitrationId = body.arbitration_id;
    message.descriptionId = body.description_id;
    message.headerLength = body.header_length;
    message.dataLength = body.data_length;
    std::copy(body.data.begin(), body.data.end(), message.data);
}

void ReadDetails(const Details& details, DaxMessage& message) {
    message.status2 = details.status2;
    message.status3 = details.status3;
    message.status4 = details.status4;
    message.auxHigh = details.aux_high;
    message.partNumber = details.part_number;
    message.auxLow = details.aux_low;
}

}  // namespace

ByteView LongPayload(const DaxMessage& message, uint8_t default_protocol) {
    const size_t length = LongLength(message, default_protocol);
    if (length == 0 || message.extraData == nullptr) return {};
    return {message.extraData, length};
}

// Called for every record received: the counts are read once, and the values stay in registers.
bool IsEncodable(const DaxMessage& message, uint8_t default_protocol) {
    const uint8_t protocol = ProtocolOf(message, default_protocol);
    const size_t length = ClaimedLength(message, protocol);
    if (message.hasExtraData != 0 && message.extraData != nullptr) return length <= kMaxMessagePayload;
    return message.dataLength <= kShortDataSize && !NeedsPointer(protocol, length);
}

size_t EncodeTransmit(const DaxMessage& message, const TransmitFormat& format, MutableByteView out) {
    Contents contents(message, format.network_id, format.default_protocol);
    if (format.pad_can_fd) contents.PadCanFd();
    const size_t size =
        kLongCommandHeaderSize + contents.Size() + (format.checksum ? kMessageTrailerSize : 0);
    if (size > out.size()) return 0;

    WriteFrameStart(out, kCommandHeader, size + 1);
    out[4] = static_cast<uint8_t>(format.checksum ? Command::Transmit : Command::TransmitUnchecked);
    contents.WriteTo(&out[kLongCommandHeaderSize]);
    if (format.checksum) WriteTrailer(out.first(size));
    return size;
}

void AppendReceived(const DaxMessage& message, Bytes& out) {
    const Contents contents(message, static_cast<uint16_t>(GetMessageNetworkId(message)), 0);
    const uint64_t time = GetMessageHardwareTime(message);
    const size_t size = kResponseHeaderSize + sizeof time + contents.Size() + kMessageTrailerSize;
    out.resize(out.size() + size);

    const MutableByteView frame = MutableByteView(out).last(size);
    WriteFrameStart(frame, kResponseHeader, size);
    frame[4] = static_cast<uint8_t>(ResponseKind::Message);
    std::memcpy(&frame[kResponseHeaderSize], &time, sizeof time);
    contents.WriteTo(&frame[kResponseHeaderSize + sizeof time]);
    WriteTrailer(frame);
}

bool DecodeMessage(Direction direction, ByteView data, DaxMessage& message) {
    message = {};
    ByteReader reader(data);
    if (direction == Direction::ToHost)
        SetMessageHardwareTime(message, reader.Record<uint64_t>().value_or(0));
    const auto body = reader.Record<Body>();
    if (!body) return false;
    ReadBody(*body, message);
    if ((body->flags & kHasDetails) != 0) {
        const auto details = reader.Record<Details>();
        if (!details) return false;
        ReadDetails(*details, message);
    }

    // A host trusts the counts, so they must promise no byte that is not there.
    if ((body->flags & kHasLongPayload) == 0) return reader.Remaining() == 0 && IsEncodable(message);
    message.hasExtraData = 1;
    message.extraData = const_cast<uint8_t*>(reader.Rest().data());  // the C record has no const pointer
    return reader.Remaining() != 0 && reader.Remaining() == LongLength(message, 0) && IsEncodable(message);
}

}  // namespace vyrdax
