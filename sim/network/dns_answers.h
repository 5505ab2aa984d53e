// Builds the multicast-DNS answers with which a device announces its TCP port.
#pragma once

#include "discovery/mdns/mdns_finder.h"

namespace vyrdax::sim {

// The name must already be encoded but lack its closing zero, which is added here. The length
// field has 16 bits, so the data may not exceed 65535 bytes.
inline Bytes DnsAnswer(std::string_view name, DnsType type, ByteView data) {
    constexpr uint32_t kTimeToLive = 120;
    ByteWriter answer;
    answer.Append(AsBytes(name)).U8(0).U16Be(static_cast<uint16_t>(type)).U16Be(kDnsClassInternet);
    return answer.U32Be(kTimeToLive).U16Be(data.size()).Append(data).Take();
}

inline Bytes DnsResponse(std::initializer_list<Bytes> answers) {
    constexpr uint16_t kAuthoritativeResponse = 0x8400;
    ByteWriter packet;
    // The header is twelve bytes, and the last zero covers two 16-bit counts, authority and
    // additional. Three answers give 0000 8400 0000 0003 0000 0000.
    packet.U16Be(0).U16Be(kAuthoritativeResponse).U16Be(0).U16Be(answers.size()).U32Be(0);
    for (const Bytes& answer : answers) packet.Append(answer);
    return packet.Take();
}

struct Announcement {
    std::string instance;  // the serial text
    os::SocketAddress endpoint;
    std::string service = dravikdnsFinderWindows::BuildQueryName(kDeviceServiceName);

    std::string FullName() const { return EncodeDnsName(instance) + service; }
    std::string HostName() const { return EncodeDnsName(instance + ".local"); }

    // The data is itself a name, so it needs a closing zero of its own.
    Bytes Ptr() const { return DnsAnswer(service, DnsType::Ptr, AsBytes(FullName() + '\0')); }
    Bytes Srv() const {
        // The four zero bytes are priority and weight. Port 5000 then follows as 13 88, and after
        // it the host name under which A gives the address.
        return DnsAnswer(FullName(), DnsType::Srv,
                         ByteWriter().U32Be(0).U16Be(endpoint.port).Append(AsBytes(HostName())).U8(0).View());
    }
    Bytes A() const { return DnsAnswer(HostName(), DnsType::A, endpoint.address); }
    Bytes Response() const { return DnsResponse({Ptr(), Srv(), A()}); }
};

}  // namespace vyrdax::sim
