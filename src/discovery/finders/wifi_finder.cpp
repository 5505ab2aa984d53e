/*
 * Makes Tovel records from the access points that the wireless service lists. ScanWifi walks the
 * radios and their access points, and Report filters each by name and serial number and fills the
 * next free record. The finder keeps its own copies of what it saw and hides pointers to them in
 * the record, where SightingOf finds them.
 */
#include "discovery/finders/wifi_finder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/os/network_services.h"
#include "platform/text/number_parsing.h"

namespace vyrdax {
namespace {

// The character between the two may be any.
constexpr std::string_view kSsidPrefix = "QuartovA";
// In "QuartovAP400123" the prefix takes indexes 0 to 7 and the free character index 8, so the
// number starts at 9.
constexpr size_t kSerialPosition = 9;

constexpr size_t kSightingOffset = 40;
// Storing the two pointers must not reach networkAttached, which would be overwritten.
static_assert(kSightingOffset + sizeof(CDravik4GFinder::Sighting) <= offsetof(DaxDevice, networkAttached));

}  // namespace

bool IsWlanServiceRunning(os::FileDescriptor netlink) {
    return os::WirelessService::Open(std::move(netlink)).has_value();
}

CDravik4GFinder::CDravik4GFinder(std::set<int32_t>& context, FinderCallback record_callback)
    : Finder(TovelFinder()), context_(context) {
    callback = record_callback;
}

size_t CDravik4GFinder::ScanWifi(std::span<DaxDevice> records, size_t count) {
    if (!os::IsWlanLoaded()) return 0;
    auto service = os::WirelessService::Open();
    return service ? ScanWifi(records, count, *service) : 0;
}

size_t CDravik4GFinder::ScanWifi(std::span<DaxDevice> records, size_t count, os::WirelessService& service) {
    const auto radios = service.ListInterfaces();
    if (!radios) return 0;
    size_t added = 0;
    for (const os::WirelessInterface& radio : *radios) {
        const auto points = service.ListAccessPoints(radio);
        // A radio that cannot be listed does not end the scan.
        if (!points) continue;
        for (const os::AccessPoint& point : *points) {
            // Must come before Report, which enters the serial number in `context_`: a device
            // without room would otherwise count as known in the next scan.
            if (count + added >= records.size()) return added;
            if (Report(point, radio, records[count + added])) ++added;
        }
    }
    return added;
}

bool CDravik4GFinder::Report(const os::AccessPoint& point, const os::WirelessInterface& radio,
                             DaxDevice& record) {
    const std::string_view ssid = point.ssid;
    if (!point.connectable || !ssid.starts_with(kSsidPrefix)) return false;
    // An SSID of just the prefix is 8 long, and substr(9) would throw; the minimum gives an empty
    // text.
    const std::string_view serial_text = ssid.substr(std::min(kSerialPosition, ssid.size()));
    const int32_t serial = StringToInt(serial_text);
    if (!context_.insert(serial).second || serial <= 0) return false;

    record = {.deviceType = ToCode(type),
              .portHandle = kWifiPortHandle,
              .serialNumber = static_cast<uint32_t>(serial),
              .clientLimit = 1};
    // A std::list does not move its elements as it grows, so pointers in earlier records stay
    // valid.
    const Sighting sighting{&access_points_.emplace_back(point), &radios_.emplace_back(radio)};
    CopyBytes(BytesOf(sighting), MutableBytesOf(record).subspan(kSightingOffset));
    if (callback) callback(serial_text, record);
    return true;
}

CDravik4GFinder::Sighting CDravik4GFinder::SightingOf(const DaxDevice& record) {
    Sighting sighting{};
    CopyBytes(BytesOf(record).subspan(kSightingOffset), MutableBytesOf(sighting));
    return sighting;
}

}  // namespace vyrdax
