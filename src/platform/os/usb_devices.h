// The USB devices that the system has enumerated, from one walk of sysfs. No device is spoken to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyrdax::os {

enum class UsbDriver : uint8_t {
    Composite,     // several interfaces and no terminal, as a USB 3 bridge has
    SerialBridge,  // a USB 2 bridge, with a ttyUSB or left to its vendor's library
    VirtualCom,    // a ttyACM
};

struct UsbDevice {
    std::string container_id;  // what all its interfaces share: its place on the bus, such as "1-4.2"
    uint32_t product_id = 0;
    std::string serial_text;
    UsbDriver driver = UsbDriver::SerialBridge;
    // Of its first terminal; empty and 0 without one.
    std::string tty_folder;
    uint32_t com_port = 0;
};

// In the order of their container ids.
std::vector<UsbDevice> ListUsbDevices(uint16_t vendor_id);

// A driver's value in a folder of sysfs, without its line end. Writing never creates one.
std::optional<std::string> ReadAttribute(const std::string& folder, std::string_view name);
bool WriteAttribute(const std::string& folder, std::string_view name, std::string_view value);

}  // namespace vyrdax::os
