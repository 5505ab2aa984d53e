#include "sim/bootloader/image_transfer.h"

#include "sim/bootloader/faults.h"
#include "sim/bootloader/flash.h"
#include "sim/environment.h"
#include "sim/topics/identity.h"
#include "sim/topics/versions.h"
#include "tools/firmware/development_images.h"

namespace vyrdax::sim {
namespace {

using Operation = TransferOperation;

constexpr uint32_t kEraseStep = 2 * kMaxTransferBlock;
constexpr size_t kSlotCapacity = size_t{64} << 20;
constexpr MajorMinor kBootloaderWithAgent = {6, 0};

// By variant number.
constexpr std::string_view kBrunnel2Images[] = {"ZebBrunnel2_T1S_LIN_SW_bin", "ZebBrunnel2_T1S_CAN_SW_bin"};

Bytes Verdict(bool done) {
    return EncodeResult(ExtendedCommand::ImageTransfer, done ? CommandStatus::Done : CommandStatus::Failed);
}

// An answer repeats the layout of the request.
Bytes Report(uint32_t value, ByteView data = {}) {
    return EncodeReply(ExtendedCommand::ImageTransfer,
                       ByteWriter().Fill(10).U32Le(value).Append(data).View());
}

}  // namespace

void InstallFirmware(Device& device, ChipId chip, ByteView firmware) {
    const auto flash = device.Get<Flash>();
    for (uint8_t variant = 0; chip == chip::kBrunnel2Zchip && variant < std::size(kBrunnel2Images);
         ++variant) {
        const Bytes image = tools::DevelopmentFirmware(*FindImageByKey(kBrunnel2Images[variant]));
        if (!std::ranges::equal(image, firmware)) continue;
        flash->Recognise(chip, image, DevelopmentVersionWord(chip));
        for (ComponentVersion& component : device.Get<Versions>()->chips) {
            if (component.chip_id == chip) component.model_value = variant;
        }
    }
    flash->Program(chip, firmware);
}

ImageTransfer::ImageTransfer(Device& device) : device_(device) {
    using enum BootloaderKind;
    const BootloaderKind kind = device.Port().GetModel().bootloader.kind;
    offered = kind == Talmo3 || kind == DravikConnect || kind == ZebMultiChip;
    if (!offered) return;
    if (kind == Talmo3) device.Get<Versions>()->hardware.bootloader = kBootloaderWithAgent;

    const auto application = device.Get<Application>();
    application->On(ExtendedCommand::ImageTransfer, [this](const Request& request) { Serve(request); });
    // With data, the command is another topic's.
    auto other = application->On(ExtendedCommand::Restart, nullptr);
    application->On(ExtendedCommand::Restart, [&device, other](const Request& request) {
        if (request.data.empty()) return device.Restart();
        return other ? other(request) : request.Judge(CommandStatus::Unsupported);
    });
}

void ImageTransfer::Serve(const Request& request) {
    if (!offered) return request.Judge(CommandStatus::Unsupported);
    ByteReader reader(request.data);
    const ChipId chip = reader.U32Le().value_or(0);
    const Operation operation{reader.U8().value_or(0)};
    const Order order{.slot = {chip, reader.U8().value_or(0)},
                      .operation = operation,
                      .offset = reader.U32Le().value_or(0),
                      .value = reader.U32Le().value_or(0),
                      .payload = reader.Rest()};
    if (!reader.Ok()) return request.Judge(CommandStatus::InvalidData);

    const auto fault = device_.Get<BootFaults>()->Strike({chip, static_cast<uint32_t>(operation)});
    if (fault == Fault::CutLink) return;
    const Bytes answer = fault == Fault::Refuse ? Verdict(false) : Answer(order);
    if (fault == Fault::Withhold) return;
    // A result that ends before its status.
    request.from.Send(fault == Fault::Malform ? EncodeReply(ExtendedCommand::Result, Bytes(2)) : answer);
}

Bytes ImageTransfer::Answer(const Order& order) {
    switch (order.operation) {
        case Operation::AgentVersion:
            return Report(0, ByteWriter().U32Le(agent_version).View());
        case Operation::Erase:
            staged_[order.slot] = {.length = order.value, .content = {}};
            return EraseSome(order);
        case Operation::ContinueErase:
            return EraseSome(order);
        default:
            return Verdict(CarryOut(order));
    }
}

Bytes ImageTransfer::EraseSome(const Order& order) {
    Staged& image = staged_[order.slot];
    image.erased = std::min(image.erased + kEraseStep, image.length);
    return image.erased == image.length ? Verdict(true) : Report(image.erased);
}

bool ImageTransfer::CarryOut(const Order& order) {
    const auto staged = staged_.find(order.slot);
    Staged* const image = staged != staged_.end() ? &staged->second : nullptr;
    switch (order.operation) {
        case Operation::HostVersion:
            return order.slot == kTransferService && order.payload.size() == 4;
        case Operation::ImageVersion:
            if (order.payload.size() != 2) return false;
            told_versions[order.slot] = ByteReader(order.payload).U16Be().value_or(0);
            return true;
        case Operation::Write:
            return image != nullptr && Write(*image, order);
        case Operation::Validate:
            if (image == nullptr) return device_.Get<Flash>()->HasApplication(order.slot.chip_id);
            return image->validated = !image->content.empty() && image->content.size() >= image->length;
        case Operation::Commit:
            if (image == nullptr || !image->validated) return false;
            InstallFirmware(device_, order.slot.chip_id, image->content);
            return true;
        case Operation::CommitAll:
            for (const auto& [slot, each] : staged_) InstallFirmware(device_, slot.chip_id, each.content);
            return true;
        default:
            return false;
    }
}

bool ImageTransfer::Write(Staged& image, const Order& order) const {
    const size_t end = order.offset + order.payload.size();
    if (image.erased != image.length || order.value != order.payload.size() || end > kSlotCapacity)
        return false;
    image.content.resize(std::max(image.content.size(), end));
    const MutableByteView block = MutableByteView(image.content).subspan(order.offset, order.payload.size());
    CopyBytes(order.payload, block);
    if (order.slot.chip_id == chip::kTalmo3Schip) {
        const auto identity = device_.Get<Identity>();
        XteaDecipher(kXteaCycles, block, IdentityKey(identity->identity, identity->secrets.words));
    }
    return true;
}

}  // namespace vyrdax::sim
