#include "sim/quarrin/fpga.h"

#include "platform/files/zip_archive.h"
#include "sim/bootloader/faults.h"
#include "sim/bootloader/flash.h"
#include "sim/topics/versions.h"
#include "transports/quarrin/channel_records.h"

namespace vyrdax::sim {
namespace {

constexpr uint32_t kResetLines = 16 | 8192;

class VersionResponder final : public Personality {
public:
    explicit VersionResponder(ChipId core) : core_(core) {}

    void Receive(const Peer& from, ByteView /*request*/) override {
        const uint32_t word = from.device->Get<Versions>()->Word(core_).value_or(kNoVersionWord);
        from.Send(ByteWriter().U16Le(static_cast<uint16_t>(word)).View());
    }

private:
    const ChipId core_;
};

}  // namespace

Fpga::Fpga(Device& device) : device_(device) {
    OnRestart();
}

void Fpga::OnRestart() {
    device_.SetPersonality(std::make_shared<VersionResponder>(CoreChip()), kControlChannel);
}

ChipId Fpga::CoreChip() const {
    return device_.Type() == DeviceType::Quarrin ? chip::kQuarrinCore : chip::kTovelCore;
}

Bytes Fpga::Answer(ByteView request) {
    ByteReader reader(request);
    const FpgaCall call{reader.U8().value_or(0)};
    const uint32_t first = reader.U32Le().value_or(0);
    const uint32_t second = reader.U32Le().value_or(0);
    calls.push_back(call);
    if (before_call) before_call(call);

    const auto forced = forced_results.find(call);
    const int32_t result = forced != forced_results.end()
                               ? forced->second
                               : device_.IsPresent() && Execute(call, first, second, reader.Rest());
    return ByteWriter().U32Le(static_cast<uint32_t>(result)).U32Le(io_word).Take();
}

bool Fpga::Execute(FpgaCall call, uint32_t first, uint32_t second, ByteView image) {
    switch (call) {
        case FpgaCall::Open:
            return first == ToCode(device_.Type());
        case FpgaCall::Load:
            bit_image.assign(image.begin(), image.end());
            return !image.empty();
        case FpgaCall::SetLine:
            SetLine(first, second != 0);
            return true;
        case FpgaCall::SetIo:
            io_word = first;
            return true;
        case FpgaCall::GetIo:
            return true;
        case FpgaCall::FlashAce:
            return FlashAce(first, second != 0, image);
    }
    return false;
}

void Fpga::SetLine(uint32_t line, bool high) {
    low_lines_ = high ? low_lines_ & ~line : low_lines_ | line;
    if (low_lines_ == kResetLines) bit_image.clear();
}

// Only a core loader gives access to the memories.
bool Fpga::FlashAce(ChipId chip, bool as_core, ByteView archive) const {
    const auto zip = ZipArchive::OpenMemory(archive);
    const auto firmware = zip ? zip->Read(0) : std::nullopt;
    const bool is_fitted = device_.Get<Versions>()->Word(chip).has_value();
    if (!firmware || !is_fitted || as_core != (chip == CoreChip()) || bit_image.empty()) return false;
    if (device_.Get<BootFaults>()->Strike({chip, static_cast<uint32_t>(FpgaCall::FlashAce)})) return false;
    device_.Get<Flash>()->Program(chip, *firmware);
    return true;
}

}  // namespace vyrdax::sim
