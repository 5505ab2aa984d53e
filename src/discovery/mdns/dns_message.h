// The little of the DNS message format that the search for devices needs.
//
// Names are kept as a packet spells them, each label behind its length, without the final zero.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/os/socket.h"

namespace vyrdax {

enum class DnsType : uint16_t {
    A = 1,
    Ns = 2,
    Cname = 5,
    Ptr = 12,
    Text = 16,
    Aaaa = 28,
    Srv = 33,
    Any = 255
};

inline constexpr uint16_t kDnsClassInternet = 1;

struct DnsQuestion {
    // Id, flags, and the counts of questions, answers, authority records and additional records.
    std::array<uint16_t, 6> header = {0, 0, 1, 0, 0, 0};
    std::string name;
    DnsType type = DnsType::Ptr;
    uint16_t dns_class = kDnsClassInternet;
};

struct DnsRecord {
    std::string name;
    DnsType type{};
    uint16_t data_length = 0;
    os::Ipv4Address address{};  // A
    std::string target;         // PTR and SRV
    uint16_t priority = 0;      // SRV, as are the next two
    uint16_t weight = 0;
    uint16_t port = 0;
};

// The number for a type without a name.
std::string RecordTypeName(DnsType type);

// "a.bc" becomes "\1a\2bc".
std::string EncodeDnsName(std::string_view dotted);

// Nothing for a name that is not ASCII.
std::optional<Bytes> BuildQueryPacket(const DnsQuestion& question);

// Reads the name at `offset` and moves that behind it. Nothing when the name leaves the packet, or when a
// compression pointer does not lead backwards.
std::optional<std::string> ReadName(ByteView packet, size_t& offset);

// The A, PTR and SRV records of all three sections. Nothing for a packet with questions or any damage.
std::optional<std::vector<DnsRecord>> ParseRecords(ByteView packet);

}  // namespace vyrdax
