// The access points that the machine's radios have heard, from the kernel's wireless service (nl80211).
// Nothing is transmitted: the lists are those of the system's last scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/file_descriptor.h"

namespace vyrdax::os {

struct WirelessInterface {
    uint32_t index = 0;
    std::string name;
};

struct AccessPoint {
    std::string ssid;  // up to 32 bytes of any value
    // False for a station of an ad-hoc or mesh network.
    bool connectable = false;
};

// Not open when the kernel has no such sockets.
FileDescriptor OpenGenericNetlink();

// One thread at a time uses it.
class WirelessService {
public:
    // Nothing when the kernel has no wireless service.
    static std::optional<WirelessService> Open(FileDescriptor netlink = OpenGenericNetlink());

    std::optional<std::vector<WirelessInterface>> ListInterfaces();
    std::optional<std::vector<AccessPoint>> ListAccessPoints(const WirelessInterface& radio);

private:
    explicit WirelessService(FileDescriptor netlink) : netlink_(std::move(netlink)) {}

    // The attributes of each answer.
    std::optional<std::vector<Bytes>> Ask(uint16_t family, uint16_t flags, uint8_t command,
                                          ByteView attributes);

    FileDescriptor netlink_;
    uint16_t family_ = 0;
    uint32_t sequence_ = 0;
};

}  // namespace vyrdax::os
