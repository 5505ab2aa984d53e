/*
 * Answers questions about attached devices by walking a new list of one vendor's devices and
 * taking the first that matches a serial number or a container id. The terminal lookups all end in
 * SerenumInstanceOf, which turns a missing device or another driver into an empty text.
 * IsSerialInDeviceList alone looks at no hardware, only at the caller's records.
 */
#include "transports/usb/usb_lookups.h"

#include <algorithm>

#include "platform/build_settings.h"
#include "platform/text/number_parsing.h"
#include "platform/text/serial_number.h"

namespace vyrdax {
namespace {

template <typename Predicate>
std::optional<os::UsbDevice> FindFirst(Predicate matches) {
    for (const os::UsbDevice& device : ListAttachedUsbDevices()) {
        // Returned as a copy, since the list ends with the loop.
        if (matches(device)) return device;
    }
    return std::nullopt;
}

std::optional<os::UsbDevice> FindByContainerId(std::string_view id) {
    return FindFirst([&](const os::UsbDevice& device) { return device.container_id == id; });
}

std::string SerenumInstanceOf(const std::optional<os::UsbDevice>& device) {
    return device && device->driver == os::UsbDriver::SerialBridge ? device->tty_folder : "";
}

}  // namespace

std::vector<os::UsbDevice> ListAttachedUsbDevices() {
    return os::ListUsbDevices(build::kUsbVendorId);
}

uint32_t SerialNumberFromUsbText(std::string_view text) {
    // A text shorter than this is taken whole; only a start position past the end would throw.
    const std::string_view head = text.substr(0, kBase36SerialLength);
    return IsBase36Serial(head) ? Base36ToNumber(head) : ParseInteger<uint32_t>(text).value;
}

std::optional<os::UsbDevice> FindUsbDevice(uint32_t serial, std::optional<uint32_t> product_id) {
    // Zero is also what an unreadable serial text gives, so without this a search for 0 would
    // match such a device.
    if (serial == 0) return std::nullopt;
    return FindFirst([&](const os::UsbDevice& device) {
        return SerialNumberFromUsbText(device.serial_text) == serial &&
               (!product_id || device.product_id == product_id);
    });
}

bool IsSerialInDeviceList(const DaxDevice& record, std::span<const DaxDevice> records) {
    return std::ranges::find(records, record.serialNumber, &DaxDevice::serialNumber) != records.end();
}

std::string GetUsbContainerIdBySerial(uint32_t serial, uint32_t product_id) {
    const auto device = FindUsbDevice(serial, product_id);
    return device ? device->container_id : "";
}

std::string FindUsbSerialByContainerId(std::string_view container_id, uint32_t product_id) {
    const auto device = FindByContainerId(container_id);
    return device && device->product_id == product_id ? device->serial_text : "";
}

std::string FindSerenumInstanceByContainerId(std::string_view container_id) {
    return SerenumInstanceOf(FindByContainerId(container_id));
}

bool IsSerialInSerenumList(uint32_t serial, uint32_t product_id) {
    // False as well for an attached device that has another driver or no terminal folder.
    return !SerenumInstanceOf(FindUsbDevice(serial, product_id)).empty();
}

std::string GetDeviceParametersKeyPath(const DaxDevice& record, uint32_t product_id) {
    return SerenumInstanceOf(FindUsbDevice(record.serialNumber, product_id));
}

}  // namespace vyrdax
