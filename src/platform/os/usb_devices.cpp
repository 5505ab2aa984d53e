#include "platform/os/usb_devices.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/os/com_ports.h"
#include "platform/os/file_descriptor.h"
#include "platform/os/paths.h"
#include "platform/text/number_parsing.h"

namespace vyrdax::os {
namespace {

std::string Below(const std::string& folder, std::string_view name) {
    return (folder + '/').append(name);
}

// Sorted. A device may be unplugged at any moment, so a folder that fails gives what was read of it.
std::vector<std::string> NamesIn(const std::string& folder, std::string_view prefix = {}) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename();
        if (name.starts_with(prefix)) names.push_back(std::move(name));
    }
    std::ranges::sort(names);
    return names;
}

uint32_t ReadId(const std::string& folder, std::string_view name) {
    return ParseInteger<uint32_t>(ReadAttribute(folder, name).value_or(""), 16).value;
}

bool TakeTerminal(UsbDevice& device, const std::string& folder, std::string_view prefix, UsbDriver driver) {
    const auto names = NamesIn(folder, prefix);
    if (names.empty()) return false;
    device.driver = driver;
    device.tty_folder = Below(folder, names.front());
    device.com_port = ComPortOfTty(names.front());
    return true;
}

void FindDriver(UsbDevice& device, const std::string& folder) {
    const auto interfaces = NamesIn(folder, device.container_id + ':');
    for (const std::string& name : interfaces) {
        const std::string interface = Below(folder, name);
        if (TakeTerminal(device, Below(interface, "tty"), "ttyACM", UsbDriver::VirtualCom)) return;
        if (TakeTerminal(device, interface, "ttyUSB", UsbDriver::SerialBridge)) return;
    }
    device.driver = interfaces.size() > 1 ? UsbDriver::Composite : UsbDriver::SerialBridge;
}

}  // namespace

std::vector<UsbDevice> ListUsbDevices(uint16_t vendor_id) {
    std::vector<UsbDevice> devices;
    const std::string bus = SystemPath("/sys/bus/usb/devices");
    for (const std::string& name : NamesIn(bus)) {
        const std::string folder = Below(bus, name);
        if (ReadId(folder, "idVendor") != vendor_id) continue;
        devices.push_back({.container_id = name,
                           .product_id = ReadId(folder, "idProduct"),
                           .serial_text = ReadAttribute(folder, "serial").value_or("")});
        FindDriver(devices.back(), folder);
    }
    return devices;
}

std::optional<std::string> ReadAttribute(const std::string& folder, std::string_view name) {
    const FileDescriptor file(open(Below(folder, name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    std::array<uint8_t, 256> text;
    const auto count = file.ReadSome(text);
    if (!count) return std::nullopt;
    return std::string(text.begin(), std::find(text.begin(), text.begin() + *count, '\n'));
}

bool WriteAttribute(const std::string& folder, std::string_view name, std::string_view value) {
    const FileDescriptor file(open(Below(folder, name).c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
    return file && file.WriteAll(Bytes(value.begin(), value.end()));
}

}  // namespace vyrdax::os
