// A flasher of one FPGA: that of a Quarrin or Tovel itself, or that of an expansion module in it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "firmware/display/update_dialog_box.h"
#include "transports/quarrin/fpga_library.h"

namespace vyrdax {

// Each operation returns when it is done. Failures are shown in the dialog or printed, and never thrown. What
// a flasher cannot do gives false.
class IFpgaBootloader {
public:
    virtual ~IFpgaBootloader() = default;

    // The FPGA runs a bit image until it is restarted.
    virtual bool FlashBitFile(ByteView /*image*/, bool /*show_window*/) { return false; }
    // An ACE image is stored. The core loader, which may be empty, is a bit image to load before that.
    virtual bool FlashAceFile(ByteView core_loader, std::string_view path) = 0;
    virtual bool FlashAceFile(ByteView core_loader, ByteView image) = 0;
    // Restarts the FPGA with its stored image.
    virtual bool IoControl() { return false; }
    virtual bool FlashLegacyBitFile(uint32_t /*first*/, uint32_t /*second*/) { return false; }
    virtual bool RemoveLegacyBitFile(uint32_t /*first*/, uint32_t /*second*/) { return false; }

protected:
    // `name` is for display. The dialog is borrowed; without one the flasher shows its own.
    IFpgaBootloader(std::string name, IUpdateDialogBox* dialog, FpgaDeviceId device, ChipId chip_id)
        : name_(std::move(name)), dialog_(dialog), device_(device), chip_id_(chip_id) {}

    const std::string& Name() const { return name_; }
    IUpdateDialogBox& Dialog() const { return *dialog_; }
    FpgaDeviceId Device() const { return device_; }
    std::string DeviceIdText() const { return std::to_string(device_.serial_number); }
    ChipId Chip() const { return chip_id_; }

private:
    const std::string name_;
    const UpdateDialog dialog_;
    const FpgaDeviceId device_;
    const ChipId chip_id_;
};

}  // namespace vyrdax
