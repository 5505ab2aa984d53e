// CISO15765_2RxMessage: puts one ISO 15765-2 message of one identifier back together from frames that are
// handed to it, without answering them. A passive listener's tool; the channel does not use it.
#pragma once

#include <vyrdax/message.h>

#include <array>
#include <cstdint>

#include "platform/bytes.h"

namespace vyrdax {

class CISO15765_2RxMessage {
public:
    static constexpr size_t kCapacity = 4096;

    explicit CISO15765_2RxMessage(uint32_t identifier = 0) : identifier_(identifier) {}

    // True when the frame completes a message. Frames of another identifier are ignored; any frame that does
    // not continue the message under way ends it.
    bool AddFrame(uint32_t identifier, ByteView bytes);
    bool AddFrame(const DaxMessage& frame);
    // A CAN frame as the device sends it: the identifier in bits 2 to 12 of its first 16-bit word, the data
    // count in the low nibble of byte 4, the data from byte 6.
    bool AddDeviceFrame(ByteView frame);

    ByteView GetData() const { return ByteView(data_).first(std::min<size_t>(length_, kCapacity)); }
    uint32_t GetLength() const { return length_; }
    void SetId(uint32_t identifier) { identifier_ = identifier; }

private:
    enum class State { Idle, Collecting };

    bool Complete();

    uint32_t identifier_;
    std::array<uint8_t, kCapacity> data_{};
    uint32_t length_ = 0;
    uint32_t received_ = 0;
    uint8_t next_sequence_number_ = 0;
    State state_ = State::Idle;
};

}  // namespace vyrdax
