// Two chip bootloaders of the Talmo line. They differ from the plain one in how they connect: a byte outside
// the framing tells the device's USB chip who is to be spoken to.
#pragma once

#include <functional>

#include "bootloaders/bootloader_context.h"
#include "bootloaders/chip/mendo_bootloader.h"

namespace vyrdax {

inline constexpr uint8_t kSelectMainChip = 'A';
inline constexpr uint8_t kSelectUsbChip = 'B';

class CRawDravikTalmoMainBootloader final : public CDravikMendoBootLoader {
public:
    using CDravikMendoBootLoader::CDravikMendoBootLoader;

    // The byte is sent only over CDravikMendoBootLoaderUSBTransportLayer.
    bool Connect() override;

    // Of the parameter block.
    std::optional<std::array<uint8_t, 2>> GetRecordBytes13And14();
    bool SetRecordBytes13And14(uint8_t byte13, uint8_t byte14);
};

// The USB chip runs its bootloader only just after the device has been plugged in.
class CRawDravikTalmoUSBBootloader final : public CDravikMendoBootLoader {
public:
    static constexpr ChipId kChipId = 2;
    using ReplugCallback = std::function<void(uint32_t serial_number)>;

    // With `cycle_port`, the first connect cycles the USB port and later ones ask the user to replug the
    // device. Without it, that is up to `prompt`, which may be empty.
    CRawDravikTalmoUSBBootloader(std::unique_ptr<Transport> transport,
                                 dravik_3g_bootloader_exception_handler_t* sink, IBootloaderHost& host,
                                 bool cycle_port, ReplugCallback prompt);

    // False unless the transport is a CDravikMendoBootLoaderUSBTransportLayer with a device.
    bool Connect() override;

    bool GetCycleEnabled() const { return cycle_port_; }
    void SetCycleEnabled(bool on) { cycle_port_ = on; }
    bool CyclePortBySerial(int32_t serial_number);

private:
    void Replug(const cvyrdaxDevice& device);

    IBootloaderHost& host_;
    bool cycle_port_;
    bool cycle_attempted_ = false;
    ReplugCallback prompt_;
};

}  // namespace vyrdax
