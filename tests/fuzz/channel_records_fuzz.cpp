// The COM stream of a Quarrin or Tovel, which a faulty device or a damaged link can fill with anything: it is
// always used up while no queue is full, no channel gets more than the stream held, and how the bytes arrive
// in pieces does not change what each channel gets.
#include <array>

#include "tests/fuzz/fuzz_input.h"
#include "transports/quarrin/channel_records.h"

namespace vyrdax {
namespace {

using Queues = std::array<Bytes, kControlChannel + 1>;

// Feeds the stream in pieces of `piece` bytes (all at once for 0), taking each queue out after each piece.
Queues Sort(ByteView stream, size_t piece, bool merge) {
    ChannelDemultiplexer channels;
    Queues queues;
    for (size_t at = 0; at < stream.size();) {
        const size_t count = piece == 0 ? stream.size() : std::min(piece, stream.size() - at);
        fuzz::Require(channels.Feed(stream.subspan(at, count), merge) == count);
        at += count;
        for (uint32_t channel = 0; channel < queues.size(); ++channel) {
            ByteRingBuffer& queue = channels.Queue(channel);
            const size_t held = queues[channel].size();
            queues[channel].resize(held + queue.Count());
            queue.Read(MutableByteView(queues[channel]).subspan(held));
        }
    }
    return queues;
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    if (size == 0) return 0;
    // The first byte chooses whether the channels are merged and the size of the pieces; the rest is the
    // stream.
    const bool merge = (data[0] & 1) != 0;
    const size_t piece = data[0] >> 1;
    const ByteView stream(data + 1, size - 1);
    const Queues whole = Sort(stream, 0, merge);
    size_t delivered = 0;
    for (const Bytes& queue : whole) delivered += queue.size();
    fuzz::Require(delivered <= stream.size());
    fuzz::Require(Sort(stream, piece, merge) == whole);
    return 0;
}
