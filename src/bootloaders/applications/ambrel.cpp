#include "bootloaders/applications/ambrel.h"

#include "bootloaders/applications/steps.h"
#include "bootloaders/chip/talmo_bootloaders.h"
#include "bootloaders/link/device_transport_layer.h"

namespace vyrdax {

using chip::kAmbrelExtFlash;
using chip::kAmbrelMchip;

CAmbrelApplicationBootloader::CAmbrelApplicationBootloader(const BootloaderContext& context,
                                                           ChipImagePaths images)
    : ChipMapApplicationBootloader(context, std::move(images)) {
    const auto link = [&] {
        return std::make_unique<CDravikMendoBootLoaderUSBTransportLayer>(&context.transport);
    };
    SetManager(kAmbrelMchip, MakeChipManager<CRawDravikTalmoMainBootloader>(
                                 context, "MCHIP in ", kAmbrelMchip, link(), ImagePath(kAmbrelMchip)));
    SetManager(kAmbrelExtFlash, MakeChipManager(context, "Ext. Flash in ", kAmbrelExtFlash, link(),
                                                ImagePath(kAmbrelExtFlash)));
}

bool CAmbrelApplicationBootloader::Flash(const ChipUpdateMap& needed, FlashStatusCallback callback,
                                         FlasherFinderMutex* /*lock*/) {
    const StatusReporter status(callback);
    const bool others_written = FlashOtherChips(needed, status);
    const bool running = FlashAndRunMchip(IsChipNeeded(needed, kAmbrelMchip), status);
    SleepFor(250ms);
    return running && others_written;
}

bool CAmbrelApplicationBootloader::FlashOtherChips(const ChipUpdateMap& needed,
                                                   const StatusReporter& status) {
    const bool entered = EnterStep(status, "main", Manager(kAmbrelMchip));
    SleepFor(1s);

    const auto flash = [&](std::string_view name, ChipId chip_id, Milliseconds pause) {
        if (!IsChipNeeded(needed, chip_id)) return true;
        if (!entered) return false;
        SleepFor(pause);
        return FlashStep(status, name, FindChipManager(chip_id), OnException::PassOn);
    };
    return flash("Bluetooth Low Energy", kBluetoothChip, 0ms) && flash("Ext. Flash", kAmbrelExtFlash, 100ms);
}

bool CAmbrelApplicationBootloader::FlashAndRunMchip(bool needed, const StatusReporter& status) {
    BootloaderManager& manager = Manager(kAmbrelMchip);
    SleepFor(100ms);
    if (!manager.GetBootloader()->Connect()) return false;
    if (needed) {
        SleepFor(100ms);
        if (!status.Step("Flashing MCHIP", [&] { return manager.Flash(false); })) return false;
    }
    return status.Step("Running MCHIP", [&] { return RunChip(kAmbrelMchip); });
}

}  // namespace vyrdax
