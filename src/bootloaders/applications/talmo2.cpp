#include "bootloaders/applications/talmo2.h"

#include "bootloaders/applications/steps.h"
#include "bootloaders/chip/core_flasher.h"
#include "bootloaders/link/device_transport_layer.h"

namespace vyrdax {
namespace {

using namespace chip;

// Major versions of the main chip's bootloader.
constexpr uint8_t kFirstToReachZchip = 3;
constexpr uint8_t kFirstWithSg4Core = 5;

constexpr Milliseconds kStepPause = 100ms;

}  // namespace

CTalmo2LorritApplicationBootloader::CTalmo2LorritApplicationBootloader(const BootloaderContext& context,
                                                                       ChipImagePaths images)
    : ChipMapApplicationBootloader(context, std::move(images)) {
    CreateChipManager("MCHIP in ", kTalmo2Mchip);
    CreateChipManager("CCHIP in ", kTalmo2Cchip);
}

void CTalmo2LorritApplicationBootloader::CreateChipManager(std::string_view name, ChipId chip_id,
                                                           bool wrapped) {
    cvyrdaxDevice* const device = &Context().transport;
    std::unique_ptr<DeviceTransportLayer> link;
    if (chip_id == kTalmo2Zchip) {
        link = std::make_unique<Talmo2ZynqBootloaderTransportLayer>(device, wrapped);
    } else {
        link = std::make_unique<CDravikMendoBootLoaderUSBTransportLayer>(device);
    }
    SetManager(chip_id, MakeChipManager(Context(), name, chip_id, std::move(link), ImagePath(chip_id)));
}

bool CTalmo2LorritApplicationBootloader::Flash(const ChipUpdateMap& needed, FlashStatusCallback callback,
                                               FlasherFinderMutex* /*lock*/) {
    const StatusReporter status(callback);
    const auto flash = [&](std::string_view name, ChipId chip_id, BootloaderManager* manager) {
        return !IsChipNeeded(needed, chip_id) || FlashStep(status, name, manager, OnException::Fail);
    };
    const auto flash_zchip = [&] { return flash("ZCHIP", kTalmo2Zchip, FindChipManager(kTalmo2Zchip)); };

    if (!EnterAndConnect(status)) {
        SleepFor(kStepPause);
        return false;
    }
    // Chosen only now: before the connect the version may be unknown.
    const bool sg4 = Mchip().GetBootloaderVersion().value_or(MajorMinor{}).major >= kFirstWithSg4Core;
    const ChipId core_id = sg4 ? kTalmo2CoreSg4 : kTalmo2Core;
    Talmo2CoreFlasher core(Context(), ImagePath(core_id), core_id);
    const bool zchip_last = IsChipNeeded(needed, kTalmo2Zchip) && PrepareZchip();

    const bool running = (!IsChipNeeded(needed, kTalmo2Mchip) || FlashMchip(status)) &&
                         flash("Core", core_id, &core) &&
                         flash("CCHIP", kTalmo2Cchip, FindChipManager(kTalmo2Cchip)) &&
                         (zchip_last || flash_zchip()) && RunMchip(status);
    SleepFor(kStepPause);
    return running && (!zchip_last || flash_zchip());
}

bool CTalmo2LorritApplicationBootloader::FlashAll() {
    return FlashNeeded({{kTalmo2Mchip, true}, {kTalmo2Cchip, true}, {kTalmo2Core, true}});
}

bool CTalmo2LorritApplicationBootloader::EnterAndConnect(const StatusReporter& status) {
    if (EnterStep(status, "main", Manager(kTalmo2Mchip)) && !Mchip().GetBootloaderVersion()) {
        status("Failed to access main bootloader version");
    }
    // A chip that could not be entered may be in its bootloader all the same.
    SleepFor(kStepPause);
    return FalseOnThrow([&] { return Mchip().Connect(); });
}

bool CTalmo2LorritApplicationBootloader::PrepareZchip() {
    SetManager(kTalmo2Zchip, nullptr);
    // After a failed connect the request for information throws, which ends the update.
    FalseOnThrow([&] { return Mchip().Connect(); });
    BootloaderInfo info;
    const bool informed = Mchip().GetInfo(info);
    const bool wrapped = !informed || info.bootloader_version.major < kFirstToReachZchip;
    if (informed) CreateChipManager("ZCHIP In ", kTalmo2Zchip, wrapped);
    Mchip().Disconnect();
    return wrapped;
}

bool CTalmo2LorritApplicationBootloader::FlashMchip(const StatusReporter& status) {
    SleepFor(kStepPause);
    return status.Step("Flashing MCHIP",
                       [&] { return FalseOnThrow([&] { return Manager(kTalmo2Mchip).Flash(false); }); });
}

bool CTalmo2LorritApplicationBootloader::RunMchip(const StatusReporter& status) {
    status("Running MCHIP", Mchip().Connect());
    return status.Outcome("Running MCHIP", RunChip(kTalmo2Mchip));
}

}  // namespace vyrdax
