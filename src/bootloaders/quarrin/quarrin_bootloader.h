// The application bootloader of the Tovel and its expansion modules. It also serves the Quarrin, which it
// never updates. quarrin_bootloader.cpp has the chips and the recovery, update_sequence.cpp the update.
#pragma once

#include <map>
#include <memory>

#include "bootloaders/applications/chip_map.h"
#include "bootloaders/quarrin/quarrin_fpgas.h"
#include "transports/quarrin/quarrin_usb_device.h"

namespace vyrdax {

namespace chip {

// The main chip of the main board, of either kind; once connected, it says which it is.
inline constexpr ChipId kZolvMpic = 9;
// Takes the control words that let the HID chip's bootloader be reached.
inline constexpr ChipId kZolvEndpoint = 24;

}  // namespace chip

class CQuarrinApplicationBootloader final : public ChipMapApplicationBootloader {
public:
    // Null unless the context's transport is a QuarrinUsbDevice: the device service has no channels.
    static std::unique_ptr<CQuarrinApplicationBootloader> Create(const BootloaderContext& context,
                                                                 const ChipImagePaths& images);
    ~CQuarrinApplicationBootloader() override;

    // Brings the FPGA core and the main chip to the versions of the bundle.
    bool UpdateIfNeeded() override;
    // Whatever fails, every chip is told to start again, also before a CBootloaderException is passed on.
    bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) override;
    bool FlashChips(const ChipUpdateMap& needed = {}) { return FlashNeeded(needed); }
    uint32_t TakeLastError() override;

    bool IsQuarrin() const { return device_.GetDeviceType() == DeviceType::Quarrin; }
    bool IsTovel() const { return device_.GetDeviceType() == DeviceType::Tovel; }

private:
    class UpdateSequence;

    CQuarrinApplicationBootloader(const BootloaderContext& context, const ChipImagePaths& images,
                                  QuarrinUsbDevice& device);

    // Replaces the chip's manager with a new one.
    void AddChip(ChipId chip_id);
    QuarrinUsbDevice& DeviceOn(uint32_t channel);
    CDravikMendoBootLoader& Chip(ChipId chip_id) const { return *Manager(chip_id).GetBootloader(); }
    // Writes the connected main chip with the image of its kind, at the second attempt if need be.
    bool FlashMainChip();

    bool IsCoreCurrent();
    bool RepairCore();
    bool StartCoreLoader();
    bool IsMainChipCurrent() const;
    bool RepairMainChip();

    QuarrinUsbDevice& device_;
    std::map<uint32_t, std::unique_ptr<QuarrinUsbDevice>> bound_clones_;  // by channel
    QuarrinFpgas fpgas_;
    uint32_t last_error_ = 0;
};

}  // namespace vyrdax
