#include "ethernet/frame/layers.h"

#include "ethernet/frame/ipv6_options.h"

namespace vyrdax {
namespace {

struct Tag {
    uint16_t identifier;
    size_t size;         // of the tag by itself
    size_t paired_size;  // with the VLAN tag that ought to follow a service tag
    bool is_vlan;
};

constexpr Tag kTags[] = {
    {ether_type::kVlanTag, 4, 4, true},
    {ether_type::kServiceTag, 4, 8, true},
    {ether_type::kQInQTag, 4, 8, true},
    {ether_type::kSwitchTag, 8, 8, false},
    {ether_type::kRedundancyTag, kRTagSize, kRTagSize, false},
};

const Tag* TagAt(ByteView frame, size_t offset) {
    const Tag* tag = std::ranges::find(kTags, ReadBigEndian16(frame, offset), &Tag::identifier);
    return tag != std::end(kTags) ? tag : nullptr;
}

std::optional<EtherTypeAt> SkipTags(ByteView frame, size_t Tag::*step) {
    size_t offset = kEtherTypeOffset;
    while (const Tag* tag = TagAt(frame, offset)) offset += tag->*step;
    const auto type = ByteReader(frame).Skip(offset).U16Be();
    if (!type) return std::nullopt;
    return EtherTypeAt{*type, offset};
}

struct NetworkLayer {
    uint16_t type;
    ByteView bytes;
};

std::optional<NetworkLayer> FindNetworkLayer(ByteView frame, Fcs fcs) {
    if (fcs == Fcs::Present) {
        frame = Slice(frame, 0, std::max(LengthBehind(kFcsSize, frame.size()), kEthernetHeaderSize));
    }
    const auto found = SkipTags(frame, &Tag::size);
    if (!found) return std::nullopt;
    return NetworkLayer{found->type, Slice(frame, found->offset + 2)};
}

std::optional<ByteView> FindNetworkHeader(ByteView frame, uint16_t type) {
    const auto network = FindNetworkLayer(frame, Fcs::Absent);
    if (!network || network->type != type || GetEtherType(frame).type != type) return std::nullopt;
    return network->bytes;
}

struct TransportLayer {
    uint8_t protocol;
    ByteView bytes;
};

std::optional<TransportLayer> FindTransportLayer(const NetworkLayer& network) {
    const ByteView ip = network.bytes;
    if (network.type == ether_type::kIPv4) {
        if (ip.size() < std::max(kIPv4MinHeaderSize, GetIPv4HeaderLength(ip))) return std::nullopt;
        return TransportLayer{GetIPv4Protocol(ip), GetIPv4Payload(ip)};
    }
    if (ip.size() < kIPv6HeaderSize) return std::nullopt;
    const size_t headers = GetIPv6HeadersLength(ip);
    const size_t total = IsIPv6HeaderValid(ip) ? kIPv6HeaderSize + GetIPv6PayloadLength(ip) : 0;
    return TransportLayer{GetIPv6UpperProtocol(ip), Slice(ip, headers, LengthBehind(headers, total))};
}

size_t HeaderSizeOf(const TransportLayer& transport) {
    switch (transport.protocol) {
        case ip_protocol::kIcmp:
        case ip_protocol::kIgmp:
            return 4;  // type, code, checksum
        case ip_protocol::kTcp:
            return GetTcpHeaderLength(transport.bytes);
        case ip_protocol::kUdp:
            return kUdpHeaderSize;
        default:
            return 0;
    }
}

}  // namespace

EtherTypeAt GetEtherType(ByteView frame) {
    if (frame.size() < kEthernetHeaderSize) return {};
    return SkipTags(frame, &Tag::paired_size).value_or(EtherTypeAt{0, EtherTypeAt::kNowhere});
}

uint16_t GetEtherTypeField(ByteView frame) {
    return ReadBigEndian16(frame, kEtherTypeOffset);
}

size_t GetVlanTagBytes(ByteView frame) {
    const Tag* tag = TagAt(frame, kEtherTypeOffset);
    return tag && tag->is_vlan ? tag->paired_size : 0;
}

size_t GetRTagBytes(ByteView frame) {
    const ByteView tags = Slice(frame, kEtherTypeOffset + GetVlanTagBytes(frame));
    size_t size = 0;
    while (ReadBigEndian16(tags, size) == ether_type::kRedundancyTag) size += kRTagSize;
    return size;
}

std::optional<ByteView> FindRTag(ByteView frame, size_t index) {
    size_t offset = kEtherTypeOffset;
    while (const Tag* tag = TagAt(frame, offset)) {
        if (tag->identifier == ether_type::kSwitchTag) break;
        if (!tag->is_vlan && index-- == 0) return ByteReader(frame).Skip(offset).Take(kRTagSize);
        offset += tag->paired_size;
    }
    return std::nullopt;
}

std::optional<ByteView> FindIPv4Header(ByteView frame) {
    return FindNetworkHeader(frame, ether_type::kIPv4);
}

std::optional<ByteView> FindIPv6Header(ByteView frame) {
    return FindNetworkHeader(frame, ether_type::kIPv6);
}

std::optional<ByteView> GetLayerData(ByteView frame, Layer layer, Fcs fcs) {
    if (layer == Layer::Frame) return frame;

    const auto network = FindNetworkLayer(frame, fcs);
    if (!network) return std::nullopt;
    const bool is_ip = network->type == ether_type::kIPv4 || network->type == ether_type::kIPv6;
    if (layer == Layer::Network || !is_ip) return network->bytes;

    const auto transport = FindTransportLayer(*network);
    if (!transport) return std::nullopt;
    if (layer == Layer::Transport) return transport->bytes;

    const size_t header = HeaderSizeOf(*transport);
    if (header > transport->bytes.size()) return std::nullopt;
    return transport->bytes.subspan(header);
}

ByteView GetFramePayload(ByteView frame, Fcs fcs) {
    const auto network = FindNetworkLayer(frame, fcs);
    if (!network) return frame;
    if (network->type != ether_type::kIPv4) return network->bytes;

    const auto transport = FindTransportLayer(*network);
    if (!transport) return frame.last(0);
    switch (transport->protocol) {
        case ip_protocol::kIcmp:
        case ip_protocol::kIgmp:
            return frame.last(0);
        case ip_protocol::kTcp:
            return GetTcpPayload(transport->bytes);
        case ip_protocol::kUdp:
            return GetUdpPayload(transport->bytes);
        default:
            return transport->bytes;
    }
}

size_t GetFrameHeaderBytes(ByteView frame) {
    return frame.size() - GetFramePayload(frame).size();
}

bool MatchesPortList(int32_t port, int32_t other_port) {
    constexpr int32_t kPorts[] = {9001, 9002, 9003, 9004, 9005, 9006, 9007, 9009, 9010, 9011, 9012, 9025};
    return std::ranges::any_of(kPorts,
                               [&](int32_t listed) { return listed == port || listed == other_port; });
}

}  // namespace vyrdax
