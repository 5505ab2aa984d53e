/*
 * Holds the frame and checksum code against packets and offsets printed by a Python script, then
 * against cut and altered copies of those packets. Hand-written hex frames follow for edge cases
 * with known numbers, and last come the fields read through a message record. Such a record points
 * at the bytes of a frame vector and does not copy them, so a repair made through it shows in the
 * vector, and the vector must keep its storage while the record is in use.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "ethernet/frame/checksums.h"
#include "ethernet/frame/ipv6_options.h"
#include "ethernet/frame/record_fields.h"
#include "ethernet/text/protocol_names.h"
#include "ethernet/text/tag_text.h"
#include "messages/crc32.h"
#include "platform/text/number_text.h"
#include "tests/ethernet/untrusted_input.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

// The status is not looked at, so the digits passed in must be well-formed hex.
Bytes Hex(const std::string& digits) {
    HexStatus status{};
    return HexToBytes(digits, status);
}

// The addresses, then `rest`.
Bytes Frame(const std::string& rest) {
    return Hex("0102030405060A0B0C0D0E0F" + rest);
}

struct Sample {
    std::string name;
    // Offsets in bytes from the start of the frame, so a layer's expected length is the frame size
    // less its offset.
    size_t network, transport, payload;
    Bytes frame;
};

std::vector<Sample> ScapyFrames() {
    const std::string script = test::SourceDir() / "tests/ethernet/scapy_frames.py";
    FILE* output = popen(("/usr/bin/python3 '" + script + "'").c_str(), "r");
    std::vector<Sample> samples;
    // The scan widths below leave room for the terminating null. 511 digits also cap a sample at
    // 255 whole bytes.
    char name[16], hex[512];
    for (Sample s;
         fscanf(output, "%15s %zu %zu %zu %511s", name, &s.network, &s.transport, &s.payload, hex) == 5;) {
        samples.push_back({name, s.network, s.transport, s.payload, Hex(hex)});
    }
    EXPECT_EQ(pclose(output), 0);
    // The loop stops at the first line that does not scan, and a shorter list would quietly weaken
    // the tests that walk it.
    EXPECT_EQ(samples.size(), 21U);
    return samples;
}

TEST(Frame, LayersAndChecksumsAgreeWithScapy) {
    const std::map<std::string, std::pair<Checksum, HeaderField>> checksums = {
        {"icmp", {Checksum::Icmp, GetIcmpChecksum}},    {"tcp", {Checksum::Tcp, GetTcpChecksum}},
        {"udp", {Checksum::Udp, GetUdpChecksum}},       {"icmpv6", {Checksum::Icmpv6, GetIcmpChecksum}},
        {"tcpv6", {Checksum::TcpIPv6, GetTcpChecksum}}, {"udpv6", {Checksum::UdpIPv6, GetUdpChecksum}}};

    for (const Sample& sample : ScapyFrames()) {
        SCOPED_TRACE(sample.name + " at " + std::to_string(sample.network));
        const size_t size = sample.frame.size();
        EXPECT_EQ(GetLayerData(sample.frame, Layer::Network).value().size(), size - sample.network);
        EXPECT_EQ(GetLayerData(sample.frame, Layer::Transport).value().size(), size - sample.transport);
        EXPECT_EQ(GetLayerData(sample.frame, Layer::Payload).value().size(), size - sample.payload);
        // The text has 15 bytes, so the checksum has to cope with a last byte that fills only half
        // a 16-bit word.
        if (sample.name == "tcp" || sample.name == "udp") {
            EXPECT_EQ(AsText(GetFramePayload(sample.frame)), "an odd payload!");
            EXPECT_EQ(GetFrameHeaderBytes(sample.frame), sample.payload);
        }
        // This sample has no entry in the table, where at() would throw, so only its offsets are
        // checked.
        if (sample.name == "hopbyhop") continue;

        const auto [kind, field] = checksums.at(sample.name);
        Bytes frame = sample.frame;
        DaxMessage record = test::EthernetRecord(frame);
        const MutableByteView ip = std::span(frame).subspan(sample.network);
        EXPECT_TRUE(ChecksumTest{kind}(ip));
        field.Set(std::span(frame).subspan(sample.transport), 0x1234);
        EXPECT_FALSE(ChecksumTest{kind}(ip));
        EXPECT_TRUE(ChecksumFix{kind}(record));
        // A repair for another protocol has to refuse: the udp sample gets the TCP one, the others
        // the UDP one over IPv4. The comparison at the end shows that the refusal wrote nothing.
        EXPECT_FALSE((sample.name == "udp" ? FixTcpChecksum : FixUdpChecksum)(frame));
        if (FindIPv4Header(frame)) {
            SetIPv4HeaderChecksum(ip, 0x1234);
            EXPECT_FALSE(IsIPv4HeaderChecksumValid(ip));
            EXPECT_TRUE(FixIPv4HeaderChecksum(frame));
        }
        EXPECT_EQ(frame, sample.frame);
    }
}

TEST(Frame, CutFramesAndFalseLengthsStayInBounds) {
    for (const Sample& sample : ScapyFrames()) {
        for (size_t at = 0; at < sample.frame.size(); ++at) {
            ASSERT_TRUE(test::KeepsWithinFrame(
                Bytes(sample.frame.begin(), sample.frame.begin() + static_cast<long>(at))));
            // The two extremes turn length, header size and type fields into the smallest and
            // largest values their bytes can hold.
            for (const uint8_t lie : {0x00, 0xFF}) {
                Bytes frame = sample.frame;
                frame[at] = lie;
                ASSERT_TRUE(test::KeepsWithinFrame(frame))
                    << sample.name << " with " << int{lie} << " at " << at;
            }
        }
        // One byte short, the packet holds less than its length field claims, so a sum over the
        // claimed length would run past the end.
        Bytes cut(sample.frame.begin(), sample.frame.end() - 1);
        EXPECT_FALSE(FixTcpChecksum(cut) || FixUdpChecksum(cut) || FixUdpIPv6Checksum(cut));
    }
}

TEST(Frame, AnExtensionHeaderThatDoesNotFitEndsTheChain) {
    // A 40-byte IPv6 header and an 8-byte hop-by-hop header, then one whose length byte 0xFF
    // claims (255 + 1) * 8 = 2048 bytes where 8 are left. Only the first extension counts, hence
    // 40 + 8 = 48.
    const Bytes ipv6 = Hex("60" + std::string(78, '0') + "0000000000000000" + "11FF000000000000");
    EXPECT_EQ(GetIPv6ExtensionHeaders(ipv6).size(), 1U);
    EXPECT_EQ(GetIPv6HeadersLength(ipv6), 48U);
}

TEST(Frame, AUdpChecksumOfZeroIsStoredAsAllOnes) {
    // The words add up to 0xFFFF: source port 0xFFDE, length 8, and from the pseudo-header
    // protocol 0x11 and length 8 again. The complement is 0, which in UDP means that no checksum
    // was sent.
    Bytes ip = Hex("4500001C0000000000110000" + std::string(16, '0') + "FFDE000000080000");
    ASSERT_TRUE(FixUdpChecksum.AtHeader(ip));
    EXPECT_EQ(GetUdpChecksum(GetIPv4Payload(ip)), 0xFFFF);
    EXPECT_TRUE(IsUdpChecksumValid(ip));
}

TEST(Frame, TheCheckSequenceCatchesAFlippedBit) {
    const Bytes frame = Frame("0806AA55");
    Bytes sent = ByteWriter().Append(frame).U32Le(Crc32(0, frame)).Take();
    EXPECT_TRUE(IsEthernetFcsValid(sent));
    EXPECT_EQ(GetFramePayload(sent, Fcs::Present).size(), 2U);
    sent[3] ^= 1;
    EXPECT_FALSE(IsEthernetFcsValid(sent));
}

TEST(Frame, TheTwoTagWalksDifferOnALoneServiceTag) {
    // GetEtherType takes a service tag to be followed by a second tag and reads the type at offset
    // 20. GetLayerData steps over the one tag, takes 0x0800 at 16 and leaves 22 - 18 = 4 bytes.
    const Bytes frame = Frame("88A800010800AAAA1234");
    EXPECT_EQ(GetEtherType(frame).type, 0x1234);
    EXPECT_EQ(GetLayerData(frame, Layer::Network).value().size(), 4U);
    EXPECT_EQ(GetEtherType(Frame("81000001")).offset, EtherTypeAt::kNowhere);
}

TEST(RecordFields, TagsAndAddressesOfAnEthernetRecord) {
    // Outer tag 0xA064 is priority 5, flag 0, VLAN 100; inner tag 0x300A is 1, 1, 10. Two R-Tags
    // numbered 0x4D = 77 and 0x4E = 78 follow, then EtherType 0x22F0 and subtype 0x6E.
    Bytes frame = Frame("9100A0648100300AF1C10000004DF1C10000004E22F06E");
    const DaxMessage record = test::EthernetRecord(frame);
    EXPECT_EQ(GetMessageMac(record, Side::Destination), 0x060504030201U);
    EXPECT_EQ(GetMessageAddressText(record, Side::Source), "0A:0B:0C:0D:0E:0F");
    EXPECT_EQ(GetMessageVlanSpec(record), "3,1,1,10,5,0,100");
    EXPECT_EQ(GetMessageRTag(record), (RTag{0xF1C1, 0, 77}));
    EXPECT_EQ(GetMessageRTagText(record, 1) + GetMessageRTagText(record, 2), " / R-Tag:78");
    EXPECT_EQ(GetMessageEtherTypeName(record), "IEEE1722");
    EXPECT_EQ(GetMessageAvtpSubtypeName(record), "AEF Continuous");
    EXPECT_EQ(GetMessageIpProtocol(record), -1);

    // Without the extra-data flag the pointer is left over from some other use and says nothing.
    DaxMessage flag_clear = record;
    flag_clear.hasExtraData = 0;
    EXPECT_TRUE(GetMessageFrame(flag_clear).empty());
    EXPECT_EQ(GetMessageMac(flag_clear, Side::Destination), 0U);
    EXPECT_FALSE(GetMessageVlanSpec(flag_clear));
    EXPECT_EQ(GetMessageRTag(flag_clear), (RTag{0, 0, 0}));
    EXPECT_EQ(GetMessageAvtpSubtype(flag_clear), 2);

    // The assignment replaces the bytes that the records above point at, so they must not be read
    // from here on. The new frame ends in the middle of its tag.
    frame = Frame("8100A0");
    std::string shown;
    EXPECT_FALSE(GetMessageVlanSpec(test::EthernetRecord(frame)));
    EXPECT_FALSE(GetMessageVlanText(test::EthernetRecord(frame), shown));
    EXPECT_EQ(shown, "None");
}

TEST(RecordFields, EndpointsOfATcpSummary) {
    const DaxMessage record = {.auxHigh = 1,
                               .protocol = DAX_PROTOCOL_TCP_SUMMARY,
                               .arbitrationId = 0x0201A8C0,
                               .data = {10, 0, 0, 9, 80, 0, 0x90, 0x1F},
                               .auxLow = 2};
    EXPECT_EQ(GetMessageEndpointText(record, Side::Source), "192.168.1.2:80");
    EXPECT_EQ(GetMessageEndpointText(record, Side::Destination), "10.0.0.9:8080");
    EXPECT_EQ(GetMessageTcpShortValue.Text(record), "258");
    EXPECT_EQ(GetMessageTcpStatus3(DaxMessage{}), 0xFFFFFFFF);
}

}  // namespace
}  // namespace vyrdax
