// The frames of one node's ISO 15765-2 messages, which the node or anything else on the bus may send in any
// order: a message is whole or not given, and holds no byte that its frames did not bring.
#include "protocols/iso15765/frames.h"
#include "protocols/iso15765/rx_message.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    constexpr uint32_t kNode = 0x7E8;
    CISO15765_2RxMessage message(kNode);
    CISO15765_2RxMessage device_frames(kNode);
    // Each frame's first bytes since the message under way began.
    size_t brought = 0;
    for (const ByteView piece : fuzz::Pieces({data, size})) {
        // The low bit of a piece's first byte sends it under another identifier.
        const bool foreign = !piece.empty() && (piece[0] & 1) && piece.size() > 8;
        const ByteView frame = piece.first(std::min<size_t>(piece.size(), 8));
        if (!foreign && !frame.empty()) {
            if (iso15765::TypeOf({frame[0]}) != iso15765::FrameType::Consecutive) brought = 0;
            brought += frame.size() - 1;
        }
        if (message.AddFrame(foreign ? kNode + 1 : kNode, frame)) {
            fuzz::Require(message.GetData().size() == message.GetLength());
            fuzz::Require(message.GetData().size() <= brought);
        }
        device_frames.AddDeviceFrame(piece);
        fuzz::Require(device_frames.GetData().size() <= CISO15765_2RxMessage::kCapacity);
    }
    return 0;
}
