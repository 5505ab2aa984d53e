#include "bootloaders/applications/single_chip.h"

#include "bootloaders/link/device_transport_layer.h"

namespace vyrdax {

CDravik3GSingleChipApplicationBootloader::CDravik3GSingleChipApplicationBootloader(
    const BootloaderContext& context, std::string image_path, ChipId chip_id)
    : manager_(MakeChipManager(context, "", chip_id,
                               std::make_unique<CDravikMendoBootLoaderUSBTransportLayer>(&context.transport),
                               std::move(image_path))) {}

bool CDravik3GSingleChipApplicationBootloader::Flash(const ChipUpdateMap& /*needed*/,
                                                     FlashStatusCallback /*status*/,
                                                     FlasherFinderMutex* /*lock*/) {
    return Settle(manager_->EnterBootloader() && manager_->Flash(true));
}

bool CDravik3GSingleChipApplicationBootloader::Settle(bool updated) const {
    if (updated && settle_delay_ > 0ms) SleepFor(settle_delay_);
    return updated;
}

}  // namespace vyrdax
