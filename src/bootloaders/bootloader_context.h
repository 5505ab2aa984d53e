// What a bootloader needs of the layers above it: the driver, the models and discovery.
#pragma once

#include <vyrdax/device.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/chips.h"
#include "transports/transport.h"

namespace vyrdax {

class dravik_3g_bootloader_exception_handler_t;
class IUpdateDialogBox;

// The driver implements this. Searches find nothing while the flasher lock is held.
class IBootloaderHost {
public:
    // Connects a temporary driver over a clone of `transport` and asks the device's application to start its
    // bootloader. True says only that the request was sent.
    virtual bool KickIntoBootloader(const cvyrdaxDevice& transport) = 0;
    // Whether a search for devices of any type finds this one.
    virtual bool IsAttached(uint32_t serial_number) = 0;
    // One search for a device that has restarted: a new, closed transport to it, or null.
    virtual std::unique_ptr<cvyrdaxDevice> FindAgain(const DaxDevice& record) = 0;

protected:
    ~IBootloaderHost() = default;
};

// What the caller lends to an application bootloader. All of it must outlive the bootloader.
struct BootloaderContext {
    cvyrdaxDevice& transport;
    IBootloaderHost& host;
    dravik_3g_bootloader_exception_handler_t* exception_sink = nullptr;  // null: errors become notices
    IUpdateDialogBox* dialog = nullptr;                                  // null: the bootloader shows its own
};

// What the device's port knows of it when the bootloader is made.
struct ModelFacts {
    DaxDevice record{};
    std::string product_name;  // with the serial number
    uint8_t model_id = 0;      // selects the key of the handshake
    std::vector<ChipId> firmware_chips;
    std::vector<ChipVersionEntry> components;
};

}  // namespace vyrdax
