#include "protocols/long_kline_message.h"

#include <optional>

#include "platform/bytes.h"

namespace vyrdax {
namespace {

using Result = CLongISOKWPMsgBuilder::Result;

constexpr uint8_t kSpecialMark = 0x99;

struct FlagOfStatus {
    uint32_t status;
    uint32_t flag;
};

constexpr FlagOfStatus kFlagsOfStatus[] = {
    {DAX_STATUS_TRANSMITTED, kLongKlineTransmitted},
    {0x8, kLongKlineStatusBit3},
    {DAX_STATUS_ERROR, kLongKlineError},
};

uint32_t FlagsOf(uint32_t status) {
    uint32_t flags = 0;
    for (const auto& [bit, flag] : kFlagsOfStatus) {
        if (status & bit) flags |= flag;
    }
    return flags;
}

// The header bytes stand where the arbitration id does, and the data bytes after them.
std::optional<ByteView> HeaderOf(const DaxMessage& part) {
    const ByteView header = BytesOf(part.arbitrationId);
    if (part.headerLength > header.size()) return std::nullopt;
    return header.first(part.headerLength);
}

std::optional<ByteView> DataOf(const DaxMessage& part) {
    const ByteView data(part.data);
    if (part.dataLength > data.size()) return std::nullopt;
    return data.first(part.dataLength);
}

// A first part of 4 + 8 bytes and 254 later parts of 8, numbered up to 255, are the most there can be.
static_assert(sizeof(DaxMessage::arbitrationId) + sizeof(DaxMessage::data) * 255 <=
              LongKlineMessage::kMostBytes);

void Append(LongKlineMessage& message, ByteView bytes) {
    message.length +=
        static_cast<uint32_t>(CopyBytes(bytes, MutableByteView(message.bytes).subspan(message.length)));
}

// A whole message or the first part of one. Nothing for a part that is not what it says.
std::optional<LongKlineMessage> Begin(const DaxMessage& part) {
    const auto header = HeaderOf(part);
    const auto data = DataOf(part);
    if (!header || !data) return std::nullopt;
    LongKlineMessage message{};
    message.flags = FlagsOf(part.status);
    Append(message, *header);
    Append(message, *data);
    return message;
}

}  // namespace

CLongISOKWPMsgBuilder::Result CLongISOKWPMsgBuilder::AddPart(const DaxMessage& part, LongKlineMessage& out) {
    const bool is_later_part = part.partNumber > 1;
    if (is_later_part && !collecting_) return Result::StrayLaterPart;
    if (is_later_part && part.partNumber != expected_part_) return Result::OutOfOrder;
    if (!is_later_part && collecting_) return Result::StrayFirstPart;

    if (part.auxLow == kSpecialMark) {
        out = {};
        out.flags = kLongKlineSpecial;
        return Result::Special;
    }

    if (!is_later_part) {
        const auto message = Begin(part);
        if (!message) return Result::Malformed;
        if (part.partNumber == 0) {
            out = *message;
            return Result::Whole;
        }
        assembly_ = *message;
        collecting_ = true;
        expected_part_ = 2;
        return Result::Taken;
    }

    // Only the first part brings the header.
    const auto data = DataOf(part);
    if (!data) {
        collecting_ = false;
        return Result::Malformed;
    }
    Append(assembly_, *data);
    if ((part.status2 & DAX_STATUS2_LAST_PART) == 0) {
        ++expected_part_;
        return Result::Taken;
    }
    out = assembly_;
    collecting_ = false;
    return Result::Complete;
}

}  // namespace vyrdax
