// The chain of extension headers behind an IPv6 fixed header. Only Hop-by-Hop Options are recognised.
//
// `ipv6` runs from the fixed header to the end of the frame. It is valid when the whole fixed header is
// there and says version 6; an invalid one has no headers, length 0 and protocol 0.
#pragma once

#include <optional>
#include <vector>

#include "ethernet/frame/headers.h"

namespace vyrdax {

class IPv6Option {
public:
    size_t GetHeaderLength() const { return length_; }
    uint8_t GetNextHeader() const { return next_header_; }

protected:
    size_t length_ = 0;
    uint8_t next_header_ = ip_protocol::kNoNextHeader;
};

class IPv6HopByHopOptions : public IPv6Option {
public:
    explicit IPv6HopByHopOptions(ByteView header);
};

// Nothing for a kind that is not recognised, or a header that does not fit into `rest`.
std::optional<IPv6Option> CreateIPv6Option(uint8_t next_header, ByteView rest);

bool IsIPv6HeaderValid(ByteView ipv6);
std::vector<IPv6Option> GetIPv6ExtensionHeaders(ByteView ipv6);
// For a fixed header that is kept apart from its packet.
std::vector<IPv6Option> GetIPv6ExtensionHeaders(ByteView fixed_header, ByteView packet);
// The fixed header and all extension headers.
size_t GetIPv6HeadersLength(ByteView ipv6);
uint8_t GetIPv6UpperProtocol(ByteView ipv6);

}  // namespace vyrdax
