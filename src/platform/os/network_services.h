// The system's lists of network adapters and addresses, and whether it has a wireless service.
//
// Each user loads the services when it is constructed and releases them when it is destroyed. They are
// the kernel's, so loading one only finds out whether it answers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/socket.h"

namespace vyrdax::os {

// A service that fails to load is not counted, and is tried again by the next load.
bool LoadIpHelper();
void ReleaseIpHelper();
bool IsIpHelperLoaded();

bool LoadWlan();
void ReleaseWlan();
bool IsWlanLoaded();

// Both services.
void LoadNetworkLibraries();
void ReleaseNetworkLibraries();

// Holds both for as long as it lives, and gives back only those that it got.
class NetworkLibraries {
public:
    NetworkLibraries() = default;
    NetworkLibraries(const NetworkLibraries&) = delete;
    NetworkLibraries& operator=(const NetworkLibraries&) = delete;
    ~NetworkLibraries() {
        if (has_ip_helper_) ReleaseIpHelper();
        if (has_wlan_) ReleaseWlan();
    }

private:
    const bool has_ip_helper_ = LoadIpHelper();
    const bool has_wlan_ = LoadWlan();
};

struct IpAddressRow {
    Ipv4Address address{};
    Ipv4Address mask{};
    Ipv4Address broadcast{};  // zeros without one
    uint32_t interface_index = 0;
};

struct NetworkAdapter {
    std::string name;
    uint32_t index = 0;
    std::array<uint8_t, 6> mac{};  // zeros unless it is an Ethernet adapter
    bool up = false;
    bool loopback = false;
    std::vector<IpAddressRow> addresses;
};

// Nothing while the IP helper is not loaded, or when the system does not answer.
std::optional<std::vector<NetworkAdapter>> ListNetworkAdapters();
std::optional<std::vector<IpAddressRow>> GetIpAddrTableCopy();

}  // namespace vyrdax::os
