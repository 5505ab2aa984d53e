#include "discovery/mdns/mdns_finder.h"

#include <algorithm>

#include "catalogue/device_types.h"
#include "platform/text/serial_number.h"

namespace vyrdax {
namespace {

constexpr size_t kMaxDatagramSize = 1536;
// A host that never stops sending must not hold the search for ever.
constexpr int kMaxDatagrams = 4096;

struct MdnsSocket {
    os::SocketHandle socket{os::SocketType::Udp};
    uint32_t interface_index = 0;
    bool query_sent = false;
};

// False when the device is known already.
bool AddInstance(const std::string& target, uint32_t interface_index, std::vector<DaxDevice>& devices) {
    const size_t suffix = target.find(dravikdnsFinderWindows::BuildQueryName(kDeviceServiceName));
    if (suffix == std::string::npos) return true;
    const std::string instance = target.substr(1, suffix == 0 ? std::string::npos : suffix - 1);
    const uint32_t serial = SerialNumberFromWString(CharsToWString(instance));
    if (std::ranges::count(devices, serial, &DaxDevice::serialNumber) != 0) return false;

    devices.push_back({.deviceType = ToCode(DeviceTypeFromSerial(serial).value_or(DeviceType::Unknown)),
                       .portHandle = interface_index,
                       .serialNumber = serial,
                       .clientLimit = 1,
                       .flags = DAX_DEVICE_HELD_BY_SERIAL,
                       .networkAttached = 1});
    return true;
}

// An instance that is no device has a short serial text such as "0", which would occur in most names.
DaxDevice* DeviceNamedIn(const std::string& name, std::vector<DaxDevice>& devices) {
    const auto found = std::ranges::find_if(devices, [&](const DaxDevice& device) {
        return device.deviceType != 0 &&
               name.find(SerialNumberToString(device.serialNumber)) != std::string::npos;
    });
    return found == devices.end() ? nullptr : &*found;
}

void ReceiveResponses(MdnsSocket& asked, std::vector<DaxDevice>& devices) {
    std::array<uint8_t, kMaxDatagramSize> datagram;
    for (int i = 0; i < kMaxDatagrams; ++i) {
        if (const auto size = asked.socket.Receive(datagram)) {
            ParseResponse(ByteView(datagram).first(*size), asked.interface_index, devices);
        } else if (asked.socket.LastError() != os::SocketError::DatagramTooLarge) {
            return;
        }
    }
}

}  // namespace

// A socket that is bound to the interface's own address would receive nothing from the group.
bool JoinMdnsGroup(os::SocketHandle& socket, const os::IpAddressRow& interface) {
    return socket.SetReuseAddress() && socket.Bind(kMdnsGroup) && socket.SetNonBlocking(true) &&
           socket.JoinGroup(kMdnsGroup.address, interface.address, interface.interface_index);
}

void ParseResponse(ByteView datagram, uint32_t interface_index, std::vector<DaxDevice>& devices) {
    const auto records = ParseRecords(datagram);
    if (!records) return;
    for (const DnsRecord& record : *records) {
        if (record.type == DnsType::Ptr) {
            if (!AddInstance(record.target, interface_index, devices)) return;
        } else if (record.type == DnsType::Srv) {
            if (DaxDevice* device = DeviceNamedIn(record.target, devices)) device->tcpPort = record.port;
        } else if (DaxDevice* device = DeviceNamedIn(record.name, devices)) {
            CopyBytes(record.address, device->ipv4Address);
            device->flags |= DAX_DEVICE_TCP;
        }
    }
}

std::string dravikdnsFinderWindows::BuildQueryName(std::string_view service_name) {
    return EncodeDnsName(std::string(service_name) + ".local");
}

bool dravikdnsFinderWindows::Find(std::vector<DaxDevice>& devices) {
    const auto interfaces = os::GetIpAddrTableCopy();
    if (!interfaces) return false;
    const auto query = BuildQueryPacket({.name = query_name_});

    std::vector<MdnsSocket> sockets;
    for (const os::IpAddressRow& interface : *interfaces) {
        MdnsSocket asked{.interface_index = interface.interface_index};
        if (!asked.socket.IsValid()) continue;
        asked.query_sent =
            JoinMdnsGroup(asked.socket, interface) && query && asked.socket.SendTo(*query, kMdnsGroup);
        sockets.push_back(std::move(asked));
    }
    if (sockets.empty()) return false;

    SleepFor(kAnswerTime);
    for (MdnsSocket& asked : sockets) {
        if (asked.query_sent) ReceiveResponses(asked, devices);
    }
    return true;
}

}  // namespace vyrdax
