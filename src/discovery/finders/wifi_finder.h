// The Tovel finder's other way to its devices: each may offer a Wi-Fi access point, named "QuartovAP" and
// its serial number. FindDevices does not scan for these.
#pragma once

#include <vyrdax/device.h>

#include <cstdint>
#include <list>
#include <set>
#include <span>

#include "discovery/finders/finder_table.h"
#include "platform/os/wireless.h"

namespace vyrdax {

// The port handle of a device that was seen over Wi-Fi.
inline constexpr uint32_t kWifiPortHandle = 0xFFFFFF00;

// Whether the kernel has its wireless service, asked over `netlink`.
bool IsWlanServiceRunning(os::FileDescriptor netlink = os::OpenGenericNetlink());

class CDravik4GFinder : public Finder {
public:
    // What the bytes 40 to 55 of a record hold. Both live as long as the finder that made the record.
    struct Sighting {
        const os::AccessPoint* access_point;
        const os::WirelessInterface* radio;
    };

    // `context` is the caller's and holds the serial numbers that are not to be reported (again).
    explicit CDravik4GFinder(std::set<int32_t>& context,
                             FinderCallback record_callback = TovelFinder().callback);
    CDravik4GFinder(const CDravik4GFinder&) = delete;
    CDravik4GFinder& operator=(const CDravik4GFinder&) = delete;

    // Appends a record for each new device behind the first `count` of `records`, and returns how many.
    // Devices for which there is no room stay new. Finds nothing unless someone has loaded the wireless
    // service (os::LoadWlan).
    size_t ScanWifi(std::span<DaxDevice> records, size_t count);
    size_t ScanWifi(std::span<DaxDevice> records, size_t count, os::WirelessService& service);

    static Sighting SightingOf(const DaxDevice& record);

private:
    bool Report(const os::AccessPoint& point, const os::WirelessInterface& radio, DaxDevice& record);

    std::set<int32_t>& context_;
    std::list<os::AccessPoint> access_points_;
    std::list<os::WirelessInterface> radios_;
};

}  // namespace vyrdax
