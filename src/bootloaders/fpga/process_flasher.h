// The flasher of a device's own FPGA that runs the maker's flasher program in place of loading its library.
#pragma once

#include <vector>

#include "bootloaders/fpga/fpga_bootloader.h"

namespace vyrdax {

class cvyrProcess;

// The program is looked for in the host's folder only. One that outlasts its time-out is left running, since
// killing it could leave the FPGA half written.
class FpgaBootloaderFtdiProcess final : public IFpgaBootloader {
public:
    static constexpr std::string_view kProgramName = "vyr_ff_.exe";

    FpgaBootloaderFtdiProcess(std::string name, IUpdateDialogBox* dialog, uint32_t serial_number,
                              ChipId chip_id = chip::kLegacyCore, DeviceType type = DeviceType::Quarrin);

    // The program brings its own bit image and core loader, and takes no image from memory.
    bool FlashBitFile(ByteView image, bool show_window) override;
    bool FlashAceFile(ByteView core_loader, std::string_view path) override;
    bool FlashAceFile(ByteView core_loader, ByteView image) override;
    bool IoControl() override;

private:
    // The arguments are the device id, the operation and, unless it is empty, the operand.
    bool RunFlasherProcess(std::string_view operation, std::string operand, Milliseconds timeout);
    bool ShowOutputUntilEnd(cvyrProcess& process, Milliseconds timeout) const;
    void ShowLine(std::string_view line) const;
    std::string ModelWord() const;

    std::string program_folder_;
};

}  // namespace vyrdax
