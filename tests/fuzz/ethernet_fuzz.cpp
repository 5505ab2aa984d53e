// Bytes from outside as the Ethernet toolkit takes them: the same input as a captured frame and as the text
// of an address, a keyword or a tag.
#include "tests/ethernet/untrusted_input.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vyrdax::fuzz::Require(vyrdax::test::KeepsWithinFrame(vyrdax::Bytes(data, data + size)));
    vyrdax::fuzz::Require(vyrdax::test::ParsersHoldUp(vyrdax::fuzz::AsText(data, size)));
    return 0;
}
