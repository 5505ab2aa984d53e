// What a device sends back while a chip's bootloader is flashed, from a chip or a link that may be faulty:
// a reply holds the data that it announces, and a response found in a stream is no longer than the limit.
#include "bootloaders/chip/version_record.h"
#include "bootloaders/link/framing.h"
#include "bootloaders/transfer/response_stream.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

void ParseReplies(ByteView stream) {
    ReplyParser parser;
    for (const uint8_t byte : stream) {
        if (!parser.ParseByte(byte)) continue;
        const BootloaderResponse& reply = parser.Reply();
        fuzz::Require(reply.start == kBootFrameStart && reply.data.size() == reply.length);
        BootloaderVersionRecord(ByteView(reply.data)).ToText();
    }
}

// Fed in pieces, with a look for responses after each.
void FindResponses(const std::vector<ByteView>& pieces) {
    ResponseStream stream;
    for (const ByteView piece : pieces) {
        stream.Feed(piece);
        while (const auto response = stream.ExtractFrame(ResponseKind::Extended))
            fuzz::Require(response->size() <= ResponseStream::kMaxPayload);
    }
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vyrdax::ParseReplies({data, size});
    vyrdax::FindResponses(vyrdax::fuzz::Pieces({data, size}));
    return 0;
}
