// The raw Ethernet frames that come from the cable, where any station can send anything: a device frame is
// parsed within its bytes, a message joined from its pieces fills no more room than it has and fits the
// largest room, a long observed frame is no longer than the library keeps, and a discovery reply never
// gives the serial number 0.
#include "tests/fuzz/fuzz_input.h"
#include "transports/ethernet/frames/device_frame.h"
#include "transports/ethernet/frames/discovery_frames.h"
#include "transports/ethernet/frames/long_frame_joiner.h"
#include "transports/ethernet/frames/message_joiner.h"

namespace vyrdax {
namespace {

void JoinMessage(MessageJoiner& joiner, ByteView bytes, size_t room_size, PayloadPrefix prefix) {
    const auto frame = ParseDeviceFrame(bytes);
    if (!frame) return;
    fuzz::Require(frame->payload.empty() ||
                  (frame->payload.data() >= bytes.data() && &frame->payload.back() <= &bytes.back()));
    Bytes room(room_size);
    const auto joined = joiner.Add(*frame, room, prefix);
    if (joined) {
        fuzz::Require(*joined <= room.size());
        return;
    }
    // Left to be offered again: the largest room takes any message.
    Bytes largest(UINT16_MAX);
    fuzz::Require(joiner.Add(*frame, largest, prefix).value_or(SIZE_MAX) <= largest.size());
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    if (size == 0) return 0;
    // The first byte chooses the room for each message and the devices' prefix.
    const size_t room_size = size_t{data[0]} << 4;
    const PayloadPrefix prefix{data[0] % 3u};
    MessageJoiner messages;
    LongFrameJoiner long_frames;
    for (const ByteView piece : fuzz::Pieces({data + 1, size - 1})) {
        // A heap block of the frame's own size, so that the address sanitizer sees any step outside.
        const Bytes frame(piece.begin(), piece.end());
        JoinMessage(messages, frame, room_size, prefix);
        if (const auto reply = ParseDiscoveryReply(frame)) fuzz::Require(reply->serial_number != 0);
        if (!LongFrameJoiner::IsPiece(frame)) continue;
        if (const auto joined = long_frames.Add(frame))
            fuzz::Require(joined->bytes.size() <= kMaxStoredFrameSize);
    }
    return 0;
}
