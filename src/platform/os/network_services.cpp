#include "platform/os/network_services.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/os/paths.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax::os {
namespace {

class CountedService {
public:
    constexpr explicit CountedService(bool (*probe)()) : probe_(probe) {}

    bool Load() {
        const std::lock_guard lock(mutex_);
        if (users_ == 0 && !probe_()) return false;
        ++users_;
        return true;
    }

    void Release() {
        const std::lock_guard lock(mutex_);
        if (users_ > 0) --users_;
    }

    bool IsLoaded() {
        const std::lock_guard lock(mutex_);
        return users_ > 0;
    }

    // Around a fork.
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }

private:
    bool (*probe_)();
    std::mutex mutex_;
    int users_ = 0;
};

using InterfaceList = std::unique_ptr<ifaddrs, decltype(&freeifaddrs)>;

InterfaceList ReadInterfaces() {
    ifaddrs* first = nullptr;
    return {getifaddrs(&first) == 0 ? first : nullptr, freeifaddrs};
}

constinit CountedService ip_helper([] { return ReadInterfaces() != nullptr; });
constinit CountedService wlan([] { return access(SystemPath("/sys/class/ieee80211").c_str(), F_OK) == 0; });

// Each is held for a probe of the system at most.
const ForkRegistration kFork(ForkStage::NetworkServices,
                             {
                                 .prepare = [] { ip_helper.Lock(), wlan.Lock(); },
                                 .parent = [] { wlan.Unlock(), ip_helper.Unlock(); },
                                 .child = [] { wlan.Unlock(), ip_helper.Unlock(); },
                             });

Ipv4Address AddressOf(const sockaddr* address) {
    Ipv4Address bytes{};
    if (address)
        std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, bytes.size());
    return bytes;
}

// An address may be listed under a label, "eth0:1".
NetworkAdapter& AdapterOf(const ifaddrs& entry, std::vector<NetworkAdapter>& adapters) {
    const std::string name(entry.ifa_name, std::strcspn(entry.ifa_name, ":"));
    for (NetworkAdapter& adapter : adapters) {
        if (adapter.name == name) return adapter;
    }
    return adapters.emplace_back(NetworkAdapter{.name = name,
                                                .index = if_nametoindex(name.c_str()),
                                                .up = (entry.ifa_flags & IFF_UP) != 0,
                                                .loopback = (entry.ifa_flags & IFF_LOOPBACK) != 0});
}

void AddAddress(const ifaddrs& entry, NetworkAdapter& adapter) {
    if (entry.ifa_addr->sa_family == AF_PACKET) {
        const auto& link = *reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
        if (link.sll_hatype == ARPHRD_ETHER) CopyBytes(link.sll_addr, adapter.mac);
    } else if (entry.ifa_addr->sa_family == AF_INET) {
        const bool broadcasts = (entry.ifa_flags & IFF_BROADCAST) != 0;
        adapter.addresses.push_back({.address = AddressOf(entry.ifa_addr),
                                     .mask = AddressOf(entry.ifa_netmask),
                                     .broadcast = AddressOf(broadcasts ? entry.ifa_broadaddr : nullptr),
                                     .interface_index = adapter.index});
    }
}

}  // namespace

bool LoadIpHelper() {
    return ip_helper.Load();
}

void ReleaseIpHelper() {
    ip_helper.Release();
}

bool IsIpHelperLoaded() {
    return ip_helper.IsLoaded();
}

bool LoadWlan() {
    return wlan.Load();
}

void ReleaseWlan() {
    wlan.Release();
}

bool IsWlanLoaded() {
    return wlan.IsLoaded();
}

void LoadNetworkLibraries() {
    LoadIpHelper();
    LoadWlan();
}

void ReleaseNetworkLibraries() {
    ReleaseIpHelper();
    ReleaseWlan();
}

std::optional<std::vector<NetworkAdapter>> ListNetworkAdapters() {
    if (!IsIpHelperLoaded()) return std::nullopt;
    const InterfaceList interfaces = ReadInterfaces();
    if (!interfaces) return std::nullopt;
    std::vector<NetworkAdapter> adapters;
    for (const ifaddrs* entry = interfaces.get(); entry; entry = entry->ifa_next) {
        NetworkAdapter& adapter = AdapterOf(*entry, adapters);
        if (entry->ifa_addr) AddAddress(*entry, adapter);
    }
    return adapters;
}

std::optional<std::vector<IpAddressRow>> GetIpAddrTableCopy() {
    const auto adapters = ListNetworkAdapters();
    if (!adapters) return std::nullopt;
    std::vector<IpAddressRow> rows;
    for (const NetworkAdapter& adapter : *adapters) {
        rows.insert(rows.end(), adapter.addresses.begin(), adapter.addresses.end());
    }
    return rows;
}

}  // namespace vyrdax::os
