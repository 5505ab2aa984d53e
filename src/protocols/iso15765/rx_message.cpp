#include "protocols/iso15765/rx_message.h"

#include "protocols/iso15765/frames.h"

namespace vyrdax {

using namespace iso15765;

bool CISO15765_2RxMessage::AddFrame(uint32_t identifier, ByteView bytes) {
    if (identifier != identifier_ || bytes.empty()) return false;
    const auto type = FrameType{static_cast<uint8_t>(bytes[0] >> 4)};
    const MutableByteView space(data_);

    if (state_ == State::Idle && type == FrameType::First && bytes.size() >= 2) {
        state_ = State::Collecting;
        next_sequence_number_ = kFirstSequenceNumber;
        length_ = uint32_t{LowNibble(bytes[0])} << 8 | bytes[1];
        received_ = static_cast<uint32_t>(CopyBytes(bytes.subspan(2), space));
        return Complete();
    }
    // A single frame that announces more than it carries would complete a message with bytes of another.
    if (state_ == State::Idle && type == FrameType::Single && LowNibble(bytes[0]) < bytes.size()) {
        length_ = LowNibble(bytes[0]);
        received_ = static_cast<uint32_t>(CopyBytes(bytes.subspan(1, length_), space));
        return true;
    }
    // A frame out of turn means one was lost: the message would have a hole.
    if (state_ == State::Collecting && type == FrameType::Consecutive &&
        LowNibble(bytes[0]) == next_sequence_number_) {
        next_sequence_number_ = LowNibble(next_sequence_number_ + 1);
        received_ += static_cast<uint32_t>(CopyBytes(bytes.subspan(1), space.subspan(received_)));
        return Complete();
    }
    state_ = State::Idle;
    return false;
}

bool CISO15765_2RxMessage::AddFrame(const DaxMessage& frame) {
    return AddFrame(frame.arbitrationId,
                    ByteView(frame.data).first(std::min<size_t>(frame.dataLength, sizeof frame.data)));
}

bool CISO15765_2RxMessage::AddDeviceFrame(ByteView frame) {
    ByteReader reader(frame);
    const auto word = reader.U16Le();
    const auto count = reader.Skip(2).U8();
    const auto data = reader.Skip(1).Take(LowNibble(count.value_or(0)));
    if (!word || !data) return false;
    return AddFrame(*word >> 2 & 0x7FF, *data);
}

bool CISO15765_2RxMessage::Complete() {
    if (received_ < length_) return false;
    state_ = State::Idle;
    return true;
}

}  // namespace vyrdax
