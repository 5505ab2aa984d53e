// The byte stream of a device, which a damaged link or a faulty device can fill with anything: every frame
// cut from it decodes or is refused, a message's extra data lies inside its frame, and how the bytes arrive
// in pieces does not change the frames.
#include <vector>

#include "messages/wire/frame_splitter.h"
#include "messages/wire/message_frame.h"
#include "messages/wire/reports.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

struct CutFrame {
    Frame::Kind kind;
    uint16_t code;
    Bytes data;

    bool operator==(const CutFrame&) const = default;
};

void Decode(Direction direction, const Frame& frame) {
    if (frame.kind == Frame::Kind::Message) {
        DaxMessage message{};
        if (!DecodeMessage(direction, frame.data, message)) return;
        const ByteView extra = LongPayload(message);
        if (!extra.empty()) {
            fuzz::Require(extra.data() >= frame.data.data() &&
                          extra.data() + extra.size() <= frame.data.data() + frame.data.size());
        }
        return;
    }
    StatusBlock::Decode(frame.data);
    HardwareVersionInfo::Decode(frame.data);
    SlaveVersions::Decode(frame.data);
    DecodeComponentVersions(frame.data);
    DecodeMacAddresses(frame.data);
    SettingsPiece::Decode(frame.data);
    TrafficSwitch::Decode(frame);
    Verdict::Decode(frame);
}

// Feeds the stream in pieces of `piece` bytes (all at once for 0) and keeps what comes out.
std::vector<CutFrame> Split(Direction direction, ByteView stream, size_t piece) {
    FrameSplitter splitter(direction);
    std::vector<CutFrame> frames;
    const auto take = [&] {
        while (const auto frame = splitter.Next()) {
            Decode(direction, *frame);
            frames.push_back({frame->kind, frame->code, Bytes(frame->data.begin(), frame->data.end())});
        }
    };
    for (size_t at = 0; at < stream.size();) {
        const size_t count = piece == 0 ? stream.size() : std::min(piece, stream.size() - at);
        splitter.Feed(stream.subspan(at, count));
        at += count;
        take();
    }
    return frames;
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    if (size == 0) return 0;
    // The first byte chooses the direction and the size of the pieces; the rest is the stream.
    const Direction direction = data[0] & 1 ? Direction::ToDevice : Direction::ToHost;
    const size_t piece = data[0] >> 1;
    const ByteView stream(data + 1, size - 1);
    const auto whole = Split(direction, stream, 0);
    fuzz::Require(Split(direction, stream, piece) == whole);
    return 0;
}
