// The search for devices that announce a TCP port by multicast DNS. It asks on every IPv4 interface.
#pragma once

#include <vyrdax/device.h>

#include "discovery/mdns/dns_message.h"
#include "platform/os/network_services.h"

namespace vyrdax {

inline constexpr os::SocketAddress kMdnsGroup{{224, 0, 0, 251}, 5353};
inline constexpr std::string_view kDeviceServiceName = "_dravik._tcp";

// Makes a UDP socket a non-blocking member of the group on one interface.
bool JoinMdnsGroup(os::SocketHandle& socket, const os::IpAddressRow& interface);

// Applies the answers of one datagram: PTR adds a device, and later A and SRV answers complete it. A device
// that is known already ends the datagram, so the interface on which it answered first holds.
void ParseResponse(ByteView datagram, uint32_t interface_index, std::vector<DaxDevice>& devices);

class dravikdnsFinder {
public:
    virtual ~dravikdnsFinder() = default;

    // Appends the devices that answer, of whatever type. False when there was nowhere to ask.
    virtual bool Find(std::vector<DaxDevice>& devices) = 0;
    // A search goes on asking for the name that the finder was made with.
    void SetServiceName(std::string_view name) { service_name_ = name; }
    const std::string& GetServiceName() const { return service_name_; }

protected:
    explicit dravikdnsFinder(std::string_view service_name) : service_name_(service_name) {}

private:
    std::string service_name_;
};

// The finder that uses the system's sockets.
class dravikdnsFinderWindows final : public dravikdnsFinder {
public:
    static constexpr Milliseconds kAnswerTime = 10ms;

    explicit dravikdnsFinderWindows(std::string_view service_name = kDeviceServiceName)
        : dravikdnsFinder(service_name), query_name_(BuildQueryName(service_name)) {}

    static std::string BuildQueryName(std::string_view service_name);

    bool Find(std::vector<DaxDevice>& devices) override;

private:
    const os::NetworkLibraries network_libraries_;
    const std::string query_name_;
};

}  // namespace vyrdax
