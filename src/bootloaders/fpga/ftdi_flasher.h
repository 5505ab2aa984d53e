// The flasher of the FPGA of a Quarrin or Tovel itself. In a process, one operation of one such flasher runs
// at a time.
#pragma once

#include "bootloaders/fpga/library_flasher.h"

namespace vyrdax {

class FpgaBootloaderFtdi final : public FpgaLibraryFlasher {
public:
    FpgaBootloaderFtdi(std::string name, IUpdateDialogBox* dialog, uint32_t serial_number,
                       ChipId chip_id = chip::kLegacyCore, DeviceType type = DeviceType::Quarrin)
        : FpgaLibraryFlasher(std::move(name), dialog, {serial_number, type}, chip_id) {}

    bool FlashBitFile(ByteView image, bool show_window) override;
    // Tries three times.
    bool FlashAceFile(ByteView core_loader, std::string_view path) override;
    bool FlashAceFile(ByteView core_loader, ByteView image) override;
    bool IoControl() override;
    bool FlashLegacyBitFile(uint32_t first, uint32_t second) override;
    bool RemoveLegacyBitFile(uint32_t first, uint32_t second) override;

    // Writes the I/O word back as it is read, ten times a second, for as long as `go_on` says so.
    bool MirrorIo(const std::function<bool()>& go_on);

private:
    using Connection = FpgaLibrary::Connection;

    // Says so in the dialog.
    bool IsDllTooOld(FpgaLibrary& library);
    std::optional<Connection> Connect(FpgaLibrary& library);
    bool LoadBitImage(FpgaLibrary& library, ByteView image, bool show_window);
    bool PulseResetLines(FpgaLibrary& library);

    bool RunAceFlash(const Work& work);
    bool PrepareAceFlash(FpgaLibrary& library, ByteView core_loader, bool print_failure);
    FpgaLibrary::AceTarget Target() const { return {Device(), Chip(), /*is_device_core=*/true}; }
    FpgaLibrary::Progress ReportProgress();

    // Returns false.
    bool ShowFailure(std::string_view kind_of_file);
    void PrintForDevice(const std::string& text) const { Print(DeviceIdText() + " : " + text); }
};

}  // namespace vyrdax
