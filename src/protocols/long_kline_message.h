// Long ISO 9141 and KWP2000 messages, which arrive as numbered parts in message records, put back together.
#pragma once

#include <vyrdax/message.h>

#include <array>
#include <cstdint>

namespace vyrdax {

// One whole message of up to 4128 bytes, header bytes first.
struct LongKlineMessage {
    static constexpr size_t kMostBytes = 4128;

    uint32_t reserved0;
    uint32_t flags;  // kLongKline* below
    uint32_t reserved8[2];
    uint32_t length;
    uint32_t reserved20;
    std::array<uint8_t, kMostBytes> bytes;
};
static_assert(sizeof(LongKlineMessage) == 4152);

// Flags of a LongKlineMessage.
inline constexpr uint32_t kLongKlineSpecial = 0x2;
inline constexpr uint32_t kLongKlineTransmitted = 0x9;
inline constexpr uint32_t kLongKlineStatusBit3 = 0x10000000;
inline constexpr uint32_t kLongKlineError = 0x20000000;

// One thread at a time uses it.
class CLongISOKWPMsgBuilder {
public:
    enum class Result : int32_t {
        StrayFirstPart = -1,  // a whole message or a first part while another was being collected
        StrayLaterPart = -2,  // a later part while nothing was being collected
        OutOfOrder = -3,      // a later part other than the next; the collection waits on for that
        // The part announces more header or data bytes than its record holds. A message that was being
        // collected is dropped.
        Malformed = -4,
        Special = 1,   // a special record, given as a message with the flag kLongKlineSpecial alone
        Whole = 2,     // a message of one part
        Taken = 3,     // a part of a message that goes on
        Complete = 4,  // the last part of a message
    };

    // The message is written to `out` with the results Special, Whole and Complete; otherwise `out` is left
    // alone.
    Result AddPart(const DaxMessage& part, LongKlineMessage& out);

private:
    bool collecting_ = false;
    uint32_t expected_part_ = 0;
    LongKlineMessage assembly_{};
};

}  // namespace vyrdax
