#include "bootloaders/link/framing.h"

#include "bootloaders/chip/mendo_protocol.h"

namespace vyrdax {
namespace {

// The wrapper's length field is this much more than that of the request inside.
constexpr size_t kWrapperExtra = 10;

Bytes EncodePayload(const IBootLoaderTransportLayer::TxFrame& frame, Framing framing) {
    Bytes payload(frame.GetData().begin(), frame.GetData().end());
    if (framing.zynq != ZynqForm::None && IsSectorWrite(frame)) {
        const uint32_t address = ByteReader(payload).Skip(kSectorAddressOffset).U32Le().value_or(0);
        payload.insert(payload.begin() + 1, static_cast<uint8_t>(address >> 31));
    }
    const Parity parity = payload.size() % 2 == 0 ? Parity::Even : Parity::Odd;
    if (parity != framing.parity) payload.push_back(kBootFramePad);
    return payload;
}

}  // namespace

bool IsSectorWrite(const IBootLoaderTransportLayer::TxFrame& frame) {
    return ByteReader(frame.GetData()).U8() == static_cast<uint8_t>(MendoCommand::WriteSector);
}

std::optional<Bytes> EncodeRequest(const IBootLoaderTransportLayer::TxFrame& frame, Framing framing) {
    const Bytes payload = EncodePayload(frame, framing);
    const bool wrapped = framing.zynq == ZynqForm::Wrapped;
    const size_t outer_length = payload.size() + (wrapped ? kWrapperExtra : 0);
    if (outer_length > UINT16_MAX) return std::nullopt;

    ByteWriter request;
    request.U8(kBootFrameStart);
    if (wrapped)
        request.U8(kBootWrapperHeader).U16Le(static_cast<uint16_t>(outer_length)).U8(kBootWrapperCommand);
    return request.U16Le(frame.GetFrameId())
        .U16Le(static_cast<uint16_t>(payload.size()))
        .Append(payload)
        .Take();
}

bool ReplyParser::ParseByte(uint8_t byte) {
    switch (awaiting_) {
        case Awaiting::Start:
            reply_.start = byte;
            if (byte == kBootFrameStart) awaiting_ = Awaiting::Code;
            return false;
        case Awaiting::Code:
            reply_.code = byte;
            awaiting_ =
                byte == kReplyAccepted || byte == kReplyRejected ? Awaiting::LengthLow : Awaiting::Start;
            return false;
        case Awaiting::LengthLow:
            reply_.length = byte;
            awaiting_ = Awaiting::LengthHigh;
            return false;
        case Awaiting::LengthHigh:
            reply_.length = static_cast<uint16_t>(reply_.length | byte << 8);
            reply_.data.clear();
            break;
        case Awaiting::Data:
            reply_.data.push_back(byte);
            break;
    }
    const bool complete = reply_.data.size() == reply_.length;
    awaiting_ = complete ? Awaiting::Start : Awaiting::Data;
    return complete;
}

}  // namespace vyrdax
