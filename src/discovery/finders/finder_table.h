// The finders: one row for each model and way of attachment, in the order in which a scan runs them.
#pragma once

#include <vyrdax/device.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "catalogue/device_types.h"

namespace vyrdax {

// Called for each record that a USB finder has made, with the device's USB serial text.
using FinderCallback = void (*)(std::string_view serial_text, DaxDevice& record);

struct Finder {
    DeviceType type;
    std::string_view serial_block;  // by name, where it is not the type's first

    bool is_ethernet = false;

    // For USB finders.
    uint16_t usb_pid = 0;
    bool needs_com_port = true;
    bool obeys_usb_option = false;  // the others run even with DiscoverOnUSB off
    bool cuts_serial_text = false;  // as a virtual COM port too, the model adds to its six characters
    FinderCallback callback = nullptr;

    uint32_t FirstSerial() const;
    bool OwnsSerial(uint32_t serial) const;
};

std::span<const Finder> Finders();

// The one finder that also runs beside the device service.
const Finder& TovelFinder();

// Takes the hardware revision from a text such as "400123ib".
void TovelFinderCallback(std::string_view serial_text, DaxDevice& record);

}  // namespace vyrdax
