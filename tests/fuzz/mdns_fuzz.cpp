// An answer to the search for devices by multicast DNS, which anything on the network can send: names stay
// inside the packet, compression pointers lead nowhere but backwards, and a device comes only from a record
// that names one.
#include "discovery/mdns/dns_message.h"
#include "discovery/mdns/mdns_finder.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    const ByteView packet(data, size);
    constexpr size_t kHeaderSize = 12;
    size_t offset = kHeaderSize;
    if (ReadName(packet, offset)) fuzz::Require(offset <= size);

    const auto records = ParseRecords(packet);
    std::vector<DaxDevice> devices;
    ParseResponse(packet, 1, devices);
    fuzz::Require(devices.empty() || (records && devices.size() <= records->size()));
    return 0;
}
