// A USB device in the sysfs tree under VYRDAX_ROOT, laid out as the kernel does it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/build_settings.h"
#include "platform/os/usb_devices.h"

namespace vyrdax::sim {

struct UsbIdentity {
    uint32_t product_id = 0;
    std::string serial_text;
    os::UsbDriver driver = os::UsbDriver::VirtualCom;
    bool has_terminal = true;  // a composite device never has
    uint32_t vendor_id = build::kUsbVendorId;
};

// Takes the first free place on the bus, and the terminal of that index, for as long as it lives.
class SysfsEntry {
public:
    explicit SysfsEntry(const UsbIdentity& identity);
    SysfsEntry(const SysfsEntry&) = delete;
    SysfsEntry& operator=(const SysfsEntry&) = delete;
    ~SysfsEntry();

    // Whether the bus lists it, as it does at first.
    void SetListed(bool listed) const;
    // 0 without a terminal.
    uint32_t ComPort() const { return com_port_; }

private:
    std::string folder_;
    std::string listing_;
    uint32_t com_port_ = 0;
};

}  // namespace vyrdax::sim
