// Firmware from outside: an image file that a host names, and a bundle that is damaged or forged. An image
// gives no more record bytes than it has; a bundle whose signature does not verify yields no image.
#include "firmware/bundle/bundle_reader.h"
#include "firmware/images/qfx_decoder.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

class MemorySource final : public BundleSource {
public:
    explicit MemorySource(ByteView bytes) : reader_(bytes) {}

    uint64_t Remaining() const override { return reader_.Remaining(); }
    bool ReadExact(MutableByteView bytes) override {
        return CopyBytes(reader_.Take(bytes.size()).value_or(ByteView()), bytes) == bytes.size();
    }

private:
    ByteReader reader_;
};

void DecodeImage(ByteView bytes) {
    CQFXDecoder decoder;
    if (!decoder.Parse(bytes, /*with_records=*/true)) return;
    size_t record_bytes = 0;
    for (const QFXRecord& record : decoder.GetRecords()) record_bytes += record.GetData().size();
    fuzz::Require(record_bytes <= bytes.size());
}

void ReadForgedBundle(ByteView bytes) {
    MemorySource source(bytes);
    const BundleReading reading = ReadBundle(source, "", BuiltInBundleTrust());
    fuzz::Require(reading.status == FirmwareLoaderStatus::Ok || reading.cells.arrays.empty());
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vyrdax::DecodeImage({data, size});
    vyrdax::ReadForgedBundle({data, size});
    return 0;
}
