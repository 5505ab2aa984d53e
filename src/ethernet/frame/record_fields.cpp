#include "ethernet/frame/record_fields.h"

#include "ethernet/address/address_text.h"
#include "ethernet/address/mac_vendor_lookup.h"
#include "ethernet/frame/ipv6_options.h"
#include "messages/message_fields.h"

namespace vyrdax {
namespace {

bool IsTcpSummary(const DaxMessage& record) {
    return record.protocol == DAX_PROTOCOL_TCP_SUMMARY;
}

// The pointer means something only while the extra-data flag is set.
ByteView LongPayload(const DaxMessage& record) {
    const auto [bytes, length] = GetMessageExtraData(record);
    return record.hasExtraData != 0 && bytes ? ByteView(bytes, length) : ByteView();
}

ByteView EthernetFrame(const DaxMessage& record) {
    return record.protocol == DAX_PROTOCOL_ETHERNET ? LongPayload(record) : ByteView();
}

std::optional<uint64_t> FindMac(const DaxMessage& record, Side side) {
    const auto bytes = ByteReader(EthernetFrame(record)).Skip(side == Side::Source ? 6 : 0).Take(6);
    if (!bytes) return std::nullopt;
    return PackMac(*bytes);
}

VlanTagInfo::Tag SplitTagControl(uint32_t control) {
    return {.pcp = control >> 13, .dei = control >> 12 & 1, .vid = control & 0xFFF};
}

}  // namespace

ByteView GetMessageFrame(const DaxMessage& record) {
    return record.protocol == DAX_PROTOCOL_UDP_FRAME ? LongPayload(record) : EthernetFrame(record);
}

uint16_t GetMessageEtherType(const DaxMessage& record) {
    return IsTcpSummary(record) ? ether_type::kIPv4 : GetEtherType(GetMessageFrame(record)).type;
}

int32_t GetMessageIpProtocol(const DaxMessage& record) {
    if (IsTcpSummary(record)) return ip_protocol::kTcp;
    const bool is_udp = record.protocol == DAX_PROTOCOL_UDP_FRAME || record.protocol == DAX_PROTOCOL_UDP;
    return is_udp ? ip_protocol::kUdp : -1;
}

std::optional<ByteView> FindIPv4Header(const DaxMessage& record) {
    return FindIPv4Header(GetMessageFrame(record));
}

std::optional<ByteView> FindIPv6Header(const DaxMessage& record) {
    return FindIPv6Header(GetMessageFrame(record));
}

ByteView GetMessageIPv6View(const DaxMessage& record) {
    const auto ipv6 = FindIPv6Header(record);
    return ipv6 && IsIPv6HeaderValid(*ipv6) ? *ipv6 : ByteView();
}

ByteView GetMessagePayloadForLayer(const DaxMessage& record, Layer layer) {
    return layer == Layer::Frame ? LongPayload(record) : ByteView();
}

ByteView GetMessagePayload(const DaxMessage& record) {
    return GetFramePayload(LongPayload(record),
                           record.status2 & DAX_STATUS2_HAS_FCS ? Fcs::Present : Fcs::Absent);
}

size_t GetMessageHeaderBytes(const DaxMessage& record) {
    return GetFrameHeaderBytes(LongPayload(record));
}

uint64_t GetMessageMac(const DaxMessage& record, Side side) {
    return FindMac(record, side).value_or(0);
}

std::optional<std::string> GetMessageMacText(const DaxMessage& record, Side side) {
    const auto mac = FindMac(record, side);
    if (!mac) return std::nullopt;
    return MacToText(*mac);
}

uint32_t GetMessageIPv4(const DaxMessage& record, Side side) {
    if (!IsTcpSummary(record)) return 0;
    return side == Side::Source ? record.arbitrationId : *ByteReader(record.data).U32Le();
}

uint32_t GetMessageIPv4HostOrder(const DaxMessage& record, Side side) {
    return SwapBytes32(GetMessageIPv4(record, side));
}

uint16_t GetMessagePort(const DaxMessage& record, Side side) {
    return IsTcpSummary(record) ? *ByteReader(record.data).Skip(side == Side::Source ? 4 : 6).U16Le() : 0;
}

IPAddress GetMessageAddress(const DaxMessage& record, Side side) {
    return IsTcpSummary(record) ? IPAddress::FromIPv4UInt32(GetMessageIPv4HostOrder(record, side))
                                : IPAddress();
}

std::optional<std::string> GetMessageAddressText(const DaxMessage& record, Side side) {
    if (IsTcpSummary(record)) return GetMessageAddress(record, side).ToText();
    return GetMessageMacText(record, side);
}

std::string GetMessageEndpointText(const DaxMessage& record, Side side) {
    if (IsTcpSummary(record))
        return GetMessageAddress(record, side).ToTextWithPort(GetMessagePort(record, side));
    return MACVendorLookup::GetInstance().GetVendorText(GetMessageMac(record, side)).text;
}

uint32_t TcpSummaryValue::operator()(const DaxMessage& record) const {
    return IsTcpSummary(record) ? read(record) : 0xFFFFFFFF;
}

std::optional<std::string> TcpSummaryValue::Text(const DaxMessage& record) const {
    if (!IsTcpSummary(record)) return std::nullopt;
    return std::to_string(read(record));
}

std::optional<VlanTagInfo> GetMessageVlanTags(const DaxMessage& record) {
    const ByteView frame = EthernetFrame(record);
    const size_t size = GetVlanTagBytes(frame);
    if (frame.size() < std::max(kEthernetHeaderSize, kEtherTypeOffset + size)) return std::nullopt;
    if (size == 0) return VlanTagInfo{};

    const auto first = SplitTagControl(ReadBigEndian16(frame, 14));
    if (size == 4) return VlanTagInfo{.kind = VlanTagInfo::kSingle, .inner = first};
    const auto second = SplitTagControl(ReadBigEndian16(frame, 18));
    return VlanTagInfo{.kind = VlanTagInfo::kDouble, .inner = second, .outer = first};
}

RTag GetMessageRTag(const DaxMessage& record, size_t index) {
    const ByteView tag = FindRTag(EthernetFrame(record), index).value_or(ByteView());
    return {ReadBigEndian16(tag, 0), ReadBigEndian16(tag, 2), ReadBigEndian16(tag, 4)};
}

uint8_t GetMessageAvtpSubtype(const DaxMessage& record) {
    constexpr uint8_t kAudioFormat = 2;
    if (record.hasExtraData == 0 || !record.extraData) return kAudioFormat;
    const ByteView frame = LongPayload(record);
    return ReadByte(frame, kEthernetHeaderSize + GetVlanTagBytes(frame) + GetRTagBytes(frame));
}

}  // namespace vyrdax
