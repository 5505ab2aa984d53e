// The application bootloader of a model with one chip, which is reached over the device's own link.
#pragma once

#include <memory>
#include <string>

#include "bootloaders/application_bootloader.h"
#include "bootloaders/chip/bootloader_manager.h"

namespace vyrdax {

class CDravik3GSingleChipApplicationBootloader : public IDravik3GApplicationBootloader {
public:
    // The chip goes by the device's description.
    CDravik3GSingleChipApplicationBootloader(const BootloaderContext& context, std::string image_path,
                                             ChipId chip_id);

    // The wait after a successful update.
    void SetSettleDelay(Milliseconds delay) { settle_delay_ = delay; }

    bool UpdateIfNeeded() override { return Settle(manager_->UpdateIfNeeded()); }
    bool EnterBootloader() final { return manager_->EnterBootloader(); }
    // Writes the chip whatever the map says, and reports no steps.
    bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) override;
    bool Disconnect() final { return manager_->Disconnect(); }

protected:
    BootloaderManager& Manager() const { return *manager_; }

private:
    bool Settle(bool updated) const;

    const std::unique_ptr<BootloaderManager> manager_;
    Milliseconds settle_delay_{0};
};

}  // namespace vyrdax
