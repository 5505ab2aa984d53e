#include "driver/update/bootloader_services.h"

#include <algorithm>

#include "discovery/find_devices.h"

namespace vyrdax {

bool BootloaderHost::KickIntoBootloader(const cvyrdaxDevice& transport) {
    cvyrDravik driver(transport.Clone(), /*allow_recovery=*/false);
    if (!driver.OpenFromDaxDeviceShort()) return false;
    const bool sent = driver.RequestEnterBootloader(kMainChannel);
    driver.CloseDevice(/*report_errors=*/true);
    return sent;
}

bool BootloaderHost::IsAttached(uint32_t serial_number) {
    return std::ranges::count(FindDevices(), serial_number, &DaxDevice::serialNumber) != 0;
}

std::unique_ptr<cvyrdaxDevice> BootloaderHost::FindAgain(const DaxDevice& record) {
    const auto found = FindSameDevice(record);
    const auto port = found ? CreateDevicePort(*found) : nullptr;
    return port ? port->CreateTransport() : nullptr;
}

}  // namespace vyrdax
