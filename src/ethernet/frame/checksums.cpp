#include "ethernet/frame/checksums.h"

#include "ethernet/frame/layers.h"
#include "ethernet/frame/record_fields.h"
#include "messages/crc32.h"

namespace vyrdax {
namespace {

using namespace ip_protocol;

// The bytes that a checksum covers, as the IP header claims them, and the sum of their pseudo-header.
struct Coverage {
    size_t offset;
    size_t length;
    uint32_t pseudo_header = 0;

    uint16_t Sum(ByteView ip) const { return OnesComplementSum(Slice(ip, offset, length), pseudo_header); }
};

Coverage IPv4Header(ByteView ipv4, uint16_t /*hint*/) {
    return {0, GetIPv4HeaderLength(ipv4)};
}

Coverage IPv4Payload(ByteView ipv4, uint16_t hint) {
    const size_t header = GetIPv4HeaderLength(ipv4);
    const size_t length = GetIPv4PayloadLength(ipv4);
    return {header, length != 0 ? length : LengthBehind(header, hint)};
}

Coverage IPv4Transport(ByteView ipv4, uint16_t hint) {
    Coverage coverage = IPv4Payload(ipv4, hint);
    const ByteView addresses = Slice(ipv4, 12, 8);
    coverage.pseudo_header = OnesComplementSum(addresses, GetIPv4Protocol(ipv4) + coverage.length);
    return coverage;
}

Coverage IPv6Transport(ByteView ipv6, uint16_t /*hint*/) {
    const uint16_t length = GetIPv6PayloadLength(ipv6);
    const ByteView addresses = Slice(ipv6, 8, 32);
    return {kIPv6HeaderSize, length, OnesComplementSum(addresses, GetIPv6NextHeader(ipv6) + length)};
}

struct ChecksumRow {
    Coverage (*covers)(ByteView ip, uint16_t total_length_hint);
    HeaderField field;  // within the covered bytes
    size_t min_length;
    std::optional<std::array<uint8_t, 2>> protocols;

    bool IsIPv6() const { return covers == IPv6Transport; }
};

// In the order of `Checksum`.
constexpr ChecksumRow kChecksums[] = {
    {IPv4Header, GetIPv4HeaderChecksum, kIPv4MinHeaderSize, std::nullopt},
    {IPv4Payload, GetIcmpChecksum, 8, {{kIcmp, kIgmp}}},
    {IPv4Transport, GetTcpChecksum, kTcpMinHeaderSize, {{kTcp, kTcp}}},
    {IPv4Transport, GetUdpChecksum, kUdpHeaderSize, {{kUdp, kUdp}}},
    {IPv6Transport, GetIcmpChecksum, 8, {{kIcmpv6, kIgmp}}},
    {IPv6Transport, GetTcpChecksum, kTcpMinHeaderSize, {{kTcp, kTcp}}},
    {IPv6Transport, GetUdpChecksum, kUdpHeaderSize, {{kUdp, kUdp}}},
};

const ChecksumRow& RowOf(Checksum kind) {
    return kChecksums[static_cast<size_t>(kind)];
}

bool IsComplete(const ChecksumRow& row, const Coverage& coverage, ByteView ip) {
    if (!row.IsIPv6() && GetIPv4HeaderLength(ip) < kIPv4MinHeaderSize) return false;
    return coverage.length >= row.min_length && coverage.offset + coverage.length <= ip.size();
}

}  // namespace

uint16_t OnesComplementSum(ByteView bytes, uint32_t initial) {
    uint64_t sum = initial;
    ByteReader reader(bytes);
    while (reader.Remaining() >= 2) sum += *reader.U16Be();
    sum += uint64_t{reader.U8().value_or(0)} << 8;
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(sum);
}

uint16_t IPv4HeaderSum(ByteView ipv4) {
    return IPv4Header(ipv4, 0).Sum(ipv4);
}

uint16_t IPv4PayloadSum(ByteView ipv4) {
    return IPv4Payload(ipv4, 0).Sum(ipv4);
}

uint16_t IPv4PseudoHeaderSum(ByteView ipv4) {
    return IPv4PseudoHeaderSumWithLength(ipv4, 0);
}

uint16_t IPv4PseudoHeaderSumWithLength(ByteView ipv4, uint16_t total_length_hint) {
    return IPv4Transport(ipv4, total_length_hint).Sum(ipv4);
}

uint16_t IPv6PseudoHeaderSum(ByteView ipv6) {
    return IPv6Transport(ipv6, 0).Sum(ipv6);
}

bool ChecksumFix::AtHeader(MutableByteView ip) const {
    const ChecksumRow& row = RowOf(kind);
    const Coverage coverage = row.covers(ip, 0);
    if (!IsComplete(row, coverage, ip)) return false;

    const MutableByteView covered = Slice(ip, coverage.offset);
    row.field.Set(covered, 0);
    const uint16_t checksum = InvertChecksum(coverage.Sum(ip));
    // In UDP a stored 0 means "no checksum", so a computed 0 is sent in its other form (RFC 768).
    const bool is_udp = kind == Checksum::Udp || kind == Checksum::UdpIPv6;
    return row.field.Set(covered, is_udp && checksum == 0 ? 0xFFFF : checksum);
}

bool ChecksumFix::operator()(MutableByteView frame) const {
    const ChecksumRow& row = RowOf(kind);
    const auto ip = row.IsIPv6() ? FindIPv6Header(frame) : FindIPv4Header(frame);
    if (!ip) return false;
    const uint8_t protocol = row.IsIPv6() ? GetIPv6NextHeader(*ip) : GetIPv4Protocol(*ip);
    if (row.protocols && std::ranges::count(*row.protocols, protocol) == 0) return false;
    return AtHeader(frame.last(ip->size()));
}

bool ChecksumFix::operator()(DaxMessage& record) const {
    return (*this)(MutableByteView(record.extraData, GetMessageFrame(record).size()));
}

bool ChecksumTest::operator()(ByteView ip, uint16_t total_length_hint) const {
    const ChecksumRow& row = RowOf(kind);
    const Coverage coverage = row.covers(ip, total_length_hint);
    if (ByteReader(ip).Skip(coverage.offset + row.field.offset).U16Be() == 0) return true;
    return IsComplete(row, coverage, ip) && coverage.Sum(ip) == 0xFFFF;
}

bool IsEthernetFcsValid(ByteView frame_with_fcs) {
    constexpr uint32_t kResidue = 0x2144DF1C;  // what the CRC of any frame and its own CRC comes to
    return Crc32(0, frame_with_fcs) == kResidue;
}

}  // namespace vyrdax
