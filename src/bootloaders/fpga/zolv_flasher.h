// The flasher of the FPGA of an analog or FlexRay expansion module.
#pragma once

#include "bootloaders/fpga/library_flasher.h"

namespace vyrdax {

class FpgaBootloaderZolv final : public FpgaLibraryFlasher {
public:
    // The serial number and the type are those of the device that holds the module.
    FpgaBootloaderZolv(std::string name, IUpdateDialogBox* dialog, uint32_t serial_number, ChipId chip_id,
                       DeviceType type = DeviceType::Unknown)
        : FpgaLibraryFlasher(std::move(name), dialog, {serial_number, type}, chip_id) {}

    // A module takes no core loader.
    bool FlashAceFile(ByteView core_loader, std::string_view path) override;
    bool FlashAceFile(ByteView core_loader, ByteView image) override;

private:
    bool FlashFromFile(FpgaLibrary& library, std::string_view path);
    bool FlashFromMemory(FpgaLibrary& library, ByteView image);
    void ShowTooOld(FpgaLibraryVersion version);
    FpgaLibrary::Progress ReportProgress();
};

}  // namespace vyrdax
