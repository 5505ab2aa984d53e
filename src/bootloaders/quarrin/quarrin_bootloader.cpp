#include "bootloaders/quarrin/quarrin_bootloader.h"

#include "bootloaders/chip/talmo_bootloaders.h"
#include "bootloaders/link/device_transport_layer.h"
#include "catalogue/errors.h"
#include "firmware/images/built_in_images.h"
#include "firmware/images/image_facts.h"
#include "firmware/images/image_table.h"

namespace vyrdax {
namespace {

using namespace chip;

enum class ChipKind { Main, Hid, Zynq, Plain };

struct ChipRow {
    ChipId chip_id;
    ChipKind kind;
    uint32_t channel;
    ChipId frame_id;  // a board answers to the same ids in whichever slot it stands
    std::string_view prefix;
};

constexpr ChipRow kChips[] = {
    {kZolvMpic, ChipKind::Main, kMainChannel, kZolvMpic, "Zolv MPIC in "},
    {kZolvEndpoint, ChipKind::Main, kMainChannel, kZolvEndpoint, "Talmo Zolv MPIC EP in "},
    {kZolvMchip, ChipKind::Main, kMainChannel, kZolvMchip, "Talmo2 Zolv MCHIP in "},
    {kZolvZchip, ChipKind::Zynq, kMainChannel, kZolvZchip, "Talmo2 Zolv ZCHIP in "},
    {kSprettZchip, ChipKind::Plain, kMainChannel, kSprettZchip, "Sprett ZolvZ ZCHIP in "},
    {kSprettFchip, ChipKind::Plain, kMainChannel, kSprettFchip, "Sprett ZolvZ FCHIP in "},
    {kQuarrinHid, ChipKind::Hid, kHidChannel, kQuarrinHid, "HID "},
    {kTovelHid, ChipKind::Hid, kHidChannel, kTovelHid, "HID "},
    {kZolvSlot1Mchip, ChipKind::Main, kSlotAChannel, kZolvMchip, "Slave A Talmo2 Zolv MCHIP in "},
    {kZolvSlot1Zchip, ChipKind::Zynq, kSlotAChannel, kZolvZchip, "Slave A Talmo2 Zolv ZCHIP in "},
    {kZolvSlot2Mchip, ChipKind::Main, kSlotBChannel, kZolvMchip, "Slave B Talmo2 Zolv MCHIP in "},
    {kZolvSlot2Zchip, ChipKind::Zynq, kSlotBChannel, kZolvZchip, "Slave B Talmo2 Zolv ZCHIP in "},
};

std::unique_ptr<DeviceTransportLayer> MakeLink(ChipKind kind, cvyrdaxDevice& device) {
    if (kind == ChipKind::Zynq)
        return std::make_unique<Talmo2ZynqBootloaderTransportLayer>(&device, /*wrapped=*/false);
    return std::make_unique<QuarrinBootLoaderUSBTransportLayer>(
        &device, kind == ChipKind::Hid ? Parity::Even : Parity::Odd);
}

}  // namespace

std::unique_ptr<CQuarrinApplicationBootloader> CQuarrinApplicationBootloader::Create(
    const BootloaderContext& context, const ChipImagePaths& images) {
    auto* device = dynamic_cast<QuarrinUsbDevice*>(&context.transport);
    if (device == nullptr) return nullptr;
    return std::unique_ptr<CQuarrinApplicationBootloader>(
        new CQuarrinApplicationBootloader(context, images, *device));
}

CQuarrinApplicationBootloader::CQuarrinApplicationBootloader(const BootloaderContext& context,
                                                             const ChipImagePaths& images,
                                                             QuarrinUsbDevice& device)
    : ChipMapApplicationBootloader(context, images), device_(device), fpgas_(context, images) {
    for (const ChipId chip_id : {kZolvMpic, kZolvEndpoint, kZolvMchip, kSprettZchip}) AddChip(chip_id);
}

// The managers outlive the clones, which one that is still connected would go on to close.
CQuarrinApplicationBootloader::~CQuarrinApplicationBootloader() {
    Disconnect();
}

uint32_t CQuarrinApplicationBootloader::TakeLastError() {
    return std::exchange(last_error_, 0);
}

void CQuarrinApplicationBootloader::AddChip(ChipId chip_id) {
    const ChipRow& row = *std::ranges::find(kChips, chip_id, &ChipRow::chip_id);
    const auto make = row.kind == ChipKind::Main ? MakeChipManager<CRawDravikTalmoMainBootloader>
                                                 : MakeChipManager<CDravikMendoBootLoader>;
    SetManager(chip_id, make(Context(), row.prefix, row.frame_id, MakeLink(row.kind, DeviceOn(row.channel)),
                             ImagePath(chip_id)));
}

QuarrinUsbDevice& CQuarrinApplicationBootloader::DeviceOn(uint32_t channel) {
    if (channel == kMainChannel) return device_;
    auto& clone = bound_clones_[channel];
    if (!clone) clone = device_.CloneOnChannel(channel);
    return *clone;
}

bool CQuarrinApplicationBootloader::FlashMainChip() {
    BootloaderManager* const of_its_kind = FindChipManager(Chip(kZolvMpic).GetReportedChipId());
    BootloaderManager& manager = of_its_kind != nullptr ? *of_its_kind : Manager(kZolvMpic);
    if (manager.Flash(false)) return true;
    return manager.Flash(false);
}

bool CQuarrinApplicationBootloader::UpdateIfNeeded() {
    if (IsQuarrin() || !(IsCoreCurrent() || RepairCore()) || !StartCoreLoader()) return false;

    Context().host.KickIntoBootloader(device_);
    const bool running = FalseOnThrow<std::exception>([&] { return RepairMainChip(); });
    Disconnect();
    fpgas_.Restart();
    SleepFor(500ms);
    if (running) last_error_ = 0;
    return running;
}

bool CQuarrinApplicationBootloader::IsCoreCurrent() {
    device_.Open();
    const auto version = device_.GetFpgaVersion();
    device_.Close();
    return version && version == GetBundleChipVersion(kTovelCore);
}

// False ends the recovery. An FPGA that cannot even be restarted is left as it is.
bool CQuarrinApplicationBootloader::RepairCore() {
    const auto restart = [&] {
        const bool restarted = fpgas_.Restart();
        SleepFor(1s);
        return restarted;
    };
    // It may only be running the core loader still.
    last_error_ = static_cast<uint32_t>(Error::QuarrinCoreReset);
    if (!restart() || IsCoreCurrent()) return true;

    if (!fpgas_.LoadCoreLoader()) {
        last_error_ = static_cast<uint32_t>(Error::ConnectFailed);
        return false;
    }
    const bool flashed = fpgas_.FlashCore();
    return restart() && flashed && IsCoreCurrent();
}

bool CQuarrinApplicationBootloader::StartCoreLoader() {
    const bool answers = device_.Open() && device_.GetFpgaVersion();
    device_.Close();
    const bool started = answers && fpgas_.LoadCoreLoader() && device_.Open();
    if (started) SleepFor(1s);
    device_.Close();
    return started;
}

bool CQuarrinApplicationBootloader::IsMainChipCurrent() const {
    CDravikMendoBootLoader& main = Chip(kZolvMpic);
    BootloaderInfo info;
    if (!main.ValidateApplication() || !main.GetInfo(info)) return false;
    const ChipId kind = main.GetReportedChipId() == kSprettZchip ? kSprettZchip : kZolvMchip;
    const CQFXDecoder image(std::string(BuiltInImageMarker).append(GetFirmwareImageFileName(kind)));
    return info.application_version == image.GetVersion();
}

bool CQuarrinApplicationBootloader::RepairMainChip() {
    CDravikMendoBootLoader& main = Chip(kZolvMpic);
    if (!main.Connect() || !(IsMainChipCurrent() || FlashMainChip())) return false;
    const bool running = main.RunApplication();
    SleepFor(5s);
    return running;
}

}  // namespace vyrdax
