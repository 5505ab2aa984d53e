#include "sim/usb/sysfs_entry.h"

#include <filesystem>
#include <fstream>

#include "platform/os/com_ports.h"
#include "platform/os/paths.h"
#include "platform/text/format.h"
#include "sim/environment.h"

namespace vyrdax::sim {
namespace {

namespace fs = std::filesystem;

void WriteValue(const fs::path& path, const std::string& value) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << value << '\n';
}

// Returns the terminal's name.
std::string AddTerminal(const fs::path& interface, os::UsbDriver driver, unsigned index) {
    const bool is_bridge = driver == os::UsbDriver::SerialBridge;
    std::string name = Format(is_bridge ? "ttyUSB%u" : "ttyACM%u", index);
    if (is_bridge) {
        WriteValue(interface / name / "latency_timer", "16");
    } else {
        fs::create_directories(interface / "tty" / name);
    }
    return name;
}

}  // namespace

SysfsEntry::SysfsEntry(const UsbIdentity& identity) {
    RequireRoot();
    const fs::path hub = os::SystemPath("/sys/devices/usb1");
    const fs::path bus = os::SystemPath("/sys/bus/usb/devices");
    fs::create_directories(bus);
    unsigned index = 0;
    while (!fs::create_directories(hub / Format("1-%u", index + 1))) ++index;
    const std::string name = Format("1-%u", index + 1);
    const fs::path folder = hub / name;
    folder_ = folder;
    listing_ = bus / name;

    WriteValue(folder / "idVendor", Format("%04x", identity.vendor_id));
    WriteValue(folder / "idProduct", Format("%04x", identity.product_id));
    WriteValue(folder / "serial", identity.serial_text);
    fs::create_directory(folder / (name + ":1.0"));
    if (identity.driver != os::UsbDriver::SerialBridge) fs::create_directory(folder / (name + ":1.1"));
    if (identity.has_terminal && identity.driver != os::UsbDriver::Composite) {
        com_port_ = os::ComPortOfTty(AddTerminal(folder / (name + ":1.0"), identity.driver, index));
    }
    SetListed(true);
}

SysfsEntry::~SysfsEntry() {
    SetListed(false);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void SysfsEntry::SetListed(bool listed) const {
    std::error_code already_so;
    if (listed) {
        fs::create_directory_symlink(fs::absolute(folder_), listing_, already_so);
    } else {
        fs::remove(listing_, already_so);
    }
}

}  // namespace vyrdax::sim
