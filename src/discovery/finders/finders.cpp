/*
 * Turns what is attached or has answered into device records, one finder row at a time. A USB
 * device must match the row's product id, then its serial block, then its need for a port.
 * Ethernet answers carry no product id and are told apart by serial block; ClaimEthernet marks
 * those it takes in the shared list, so the rows of a scan depend on the order in which they run.
 */
#include "discovery/finders/finders.h"

#include <optional>

#include "platform/text/serial_number.h"
#include "transports/ethernet/ethernet_discovery.h"
#include "transports/usb/usb_lookups.h"

namespace vyrdax {
namespace {

uint32_t FlagsOf(os::UsbDriver driver) {
    switch (driver) {
        case os::UsbDriver::Composite:
            return DAX_DEVICE_USB3 | DAX_DEVICE_HELD_BY_SERIAL;
        case os::UsbDriver::VirtualCom:
            return DAX_DEVICE_USB3 | DAX_DEVICE_SERIAL_DRIVER;
        case os::UsbDriver::SerialBridge:
            break;
    }
    return DAX_DEVICE_SERIAL_DRIVER;
}

std::optional<DaxDevice> RecordOf(const Finder& finder, const os::UsbDevice& device) {
    if (device.product_id != finder.usb_pid) return std::nullopt;
    // A virtual COM port is listed with whatever port it has, and its serial text is taken whole.
    const bool is_virtual_com = device.driver == os::UsbDriver::VirtualCom;
    // Virtual COM ports go through the USB text parser only if the finder cuts the text; the other
    // drivers do so every time. The choice comes before the block test, which needs the right
    // number.
    const uint32_t serial = is_virtual_com && !finder.cuts_serial_text
                                ? SerialNumberFromString(device.serial_text)
                                : SerialNumberFromUsbText(device.serial_text);
    if (!finder.OwnsSerial(serial)) return std::nullopt;
    // A composite or bridge device stays unlisted while it has no port, if its finder needs one.
    if (finder.needs_com_port && device.com_port == 0 && !is_virtual_com) return std::nullopt;
    return DaxDevice{.deviceType = ToCode(finder.type),
                     .portHandle = finder.needs_com_port || is_virtual_com ? device.com_port : 0,
                     .serialNumber = serial,
                     .clientLimit = 1,
                     .flags = FlagsOf(device.driver)};
}

}  // namespace

void FindOnUsb(const Finder& finder, std::span<const os::UsbDevice> attached, size_t max,
               std::vector<DaxDevice>& found) {
    for (const os::UsbDevice& device : attached) {
        if (found.size() >= max) return;
        auto record = RecordOf(finder, device);
        if (!record) continue;
        // Runs after the block test, so the callback may replace the serial number without
        // changing which finder the device belongs to.
        if (finder.callback) finder.callback(device.serial_text, *record);
        found.push_back(*record);
    }
}

void FindOnEthernet(const Finder& finder, size_t max, std::vector<DaxDevice>& found) {
    // The block's last number is part of the range, hence the minus 1.
    const uint32_t first = finder.FirstSerial();
    for (const DaxDevice& answer : DiscoverOnEthernet({first, first + kBase36BlockSize - 1, finder.type})) {
        if (found.size() < max && !IsSameDeviceListed(answer, found)) found.push_back(answer);
    }
}

void ClaimEthernet(const Finder& finder, std::span<DaxDevice> answers, size_t max,
                   std::vector<DaxDevice>& found) {
    for (DaxDevice& answer : answers) {
        if (found.size() >= max) return;
        // An answer that an earlier row has typed is no longer Unknown, so the first fitting row
        // keeps it.
        if (answer.deviceType != ToCode(DeviceType::Unknown) || !finder.OwnsSerial(answer.serialNumber))
            continue;
        // A device that is already listed, for instance by its USB row, is not added again, and
        // its answer stays untyped.
        if ((finder.is_ethernet && !answer.networkAttached) || IsSerialInDeviceList(answer, found)) continue;
        answer.deviceType = ToCode(finder.type);
        found.push_back(answer);
    }
}

}  // namespace vyrdax
