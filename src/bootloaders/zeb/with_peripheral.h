// The application bootloader of the ZebOrla2: first its ZynqMP main processor, then, through that one's new
// firmware, its SAM peripheral. The device restarts between the steps and has to be found again.
#pragma once

#include "bootloaders/zeb/peripheral.h"
#include "bootloaders/zeb/zeb_bootloader.h"
#include "firmware/images/qfx_decoder.h"

namespace vyrdax {

class CZebDeviceMultiApplicationBootloader final : public CZebDeviceApplicationBootloader {
public:
    CZebDeviceMultiApplicationBootloader(const BootloaderContext& context, ZebModel model)
        : CZebDeviceApplicationBootloader(context, std::move(model)), host_(context.host) {}

private:
    // Flashes every chip that has an image, up to the first that fails.
    bool RunFlashSequence(FlasherFinderMutex* lock) override;
    // Finds the restarted device again. The update's own searches pass the flasher lock that it holds, so
    // the lock stays held and no other process finds or opens the device meanwhile. Shows its own failure.
    bool Reconnect();

    bool UpdateMainProcessor();
    bool UpdatePeripheral(ChipId chip_id);
    bool EnterPeripheralBootloader(ZebPeripheral& peripheral);
    bool FlashPeripheral(ZebPeripheral& peripheral, ChipId chip_id);
    std::optional<std::vector<QFXRecord>> LoadPeripheralImage(ChipId chip_id, uint8_t target_id) const;
    bool WriteRecords(ZebPeripheral& peripheral, std::span<const QFXRecord> records, uint64_t identity) const;
    bool StartPeripheral(ZebPeripheral& peripheral);

    // Shows a text of the peripheral's for a second and returns `result`.
    bool Dwell(bool result, std::string_view text, std::optional<int32_t> percent = {}) const;

    IBootloaderHost& host_;
};

}  // namespace vyrdax
