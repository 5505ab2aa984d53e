#include "ethernet/frame/ipv6_options.h"

namespace vyrdax {
namespace {

struct ChainEnd {
    size_t offset = 0;
    uint8_t protocol = 0;
};

ChainEnd WalkChain(ByteView fixed_header, ByteView packet, std::vector<IPv6Option>* found = nullptr) {
    if (!IsIPv6HeaderValid(fixed_header)) return {};
    ChainEnd end{kIPv6HeaderSize, GetIPv6NextHeader(fixed_header)};
    while (const auto option = CreateIPv6Option(end.protocol, Slice(packet, end.offset))) {
        if (found) found->push_back(*option);
        end = {end.offset + option->GetHeaderLength(), option->GetNextHeader()};
    }
    return end;
}

}  // namespace

IPv6HopByHopOptions::IPv6HopByHopOptions(ByteView header) {
    next_header_ = ReadByte(header, 0);
    length_ = (ReadByte(header, 1) + size_t{1}) * 8;
}

std::optional<IPv6Option> CreateIPv6Option(uint8_t next_header, ByteView rest) {
    if (next_header != ip_protocol::kHopByHop) return std::nullopt;
    const IPv6HopByHopOptions option(rest);
    if (option.GetHeaderLength() > rest.size()) return std::nullopt;
    return option;
}

bool IsIPv6HeaderValid(ByteView ipv6) {
    return ipv6.size() >= kIPv6HeaderSize && ReadByte(ipv6, 0) >> 4 == 6;
}

std::vector<IPv6Option> GetIPv6ExtensionHeaders(ByteView ipv6) {
    return GetIPv6ExtensionHeaders(ipv6, ipv6);
}

std::vector<IPv6Option> GetIPv6ExtensionHeaders(ByteView fixed_header, ByteView packet) {
    std::vector<IPv6Option> found;
    WalkChain(fixed_header, packet, &found);
    return found;
}

size_t GetIPv6HeadersLength(ByteView ipv6) {
    return WalkChain(ipv6, ipv6).offset;
}

uint8_t GetIPv6UpperProtocol(ByteView ipv6) {
    return WalkChain(ipv6, ipv6).protocol;
}

}  // namespace vyrdax
