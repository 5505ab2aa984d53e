// The replies of the local device service, which any program on the machine may send in its place: a list
// is taken whole or not at all, and an endpoint is read from all of its text or not at all.
#include "platform/text/strings.h"
#include "tests/fuzz/fuzz_input.h"
#include "transports/service/service_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    using namespace vyrdax::DravikNexd;
    // As many bytes as the library keeps of a reply.
    const std::string_view reply = fuzz::AsText(data, std::min(size, kListReplySize));
    for (const std::string& line : SplitString(reply, '\n')) {
        const auto device = ParseListLine(line);
        if (!device) continue;
        const auto fields = SplitString(line, ' ');
        fuzz::Require(std::stoul(fields.at(2), nullptr, 0) == device->tcpPort);
    }
    // What was read is what the reply says, in full.
    if (const auto endpoint = ParseOpenReply(reply)) {
        const auto fields = SplitString(reply, ' ');
        fuzz::Require(endpoint->AddressText() == fields.at(0) &&
                      std::stoul(fields.at(1), nullptr, 0) == endpoint->port);
    }
    return 0;
}
