// What the Ethernet toolkit promises about frames and texts from outside, whatever they hold: every part it
// finds lies within the frame, a fix-up that fails changes nothing and one that succeeds passes its check,
// and no text upsets a parser. The unit tests and the fuzz harness share these checks; each gives false at
// the first broken promise.
#pragma once

#include "ethernet/address/address_text.h"
#include "ethernet/frame/checksums.h"
#include "ethernet/frame/ipv6_options.h"
#include "ethernet/frame/record_fields.h"
#include "ethernet/text/protocol_names.h"
#include "ethernet/text/tag_text.h"
#include "messages/message_fields.h"
#include "platform/text/strings.h"

namespace vyrdax::test {

// The frame is taken by reference and a temporary cannot bind, since the record keeps a pointer to
// its bytes. The frame must outlive the record and must not be resized meanwhile. With
// Fcs::Present the status flag marks the last four bytes as the check sequence.
inline DaxMessage EthernetRecord(Bytes& frame, Fcs fcs = Fcs::Absent) {
    DaxMessage record{.status2 = fcs == Fcs::Present ? uint32_t{DAX_STATUS2_HAS_FCS} : 0U,
                      .protocol = DAX_PROTOCOL_ETHERNET};
    SetMessageExtraData(record, frame.data(), frame.size());
    return record;
}

// Kept by hand: a new checksum kind is not tried on outside frames until it is added here.
inline constexpr Checksum kEveryChecksum[] = {Checksum::IPv4Header, Checksum::Icmp,   Checksum::Tcp,
                                              Checksum::Udp,        Checksum::Icmpv6, Checksum::TcpIPv6,
                                              Checksum::UdpIPv6};

// Give the frame as a heap block of its exact size, so that the address sanitizer sees any step outside.
inline bool KeepsWithinFrame(Bytes frame) {
    // An empty part passes whatever its pointer, which may be null. For others the first and last
    // byte are compared, so a part may end exactly where the frame does.
    const auto inside = [&](ByteView part) {
        return part.empty() || (part.data() >= frame.data() && &part.back() <= &frame.back());
    };
    for (const Fcs fcs : {Fcs::Absent, Fcs::Present}) {
        for (const Layer layer : {Layer::Network, Layer::Transport, Layer::Payload}) {
            if (!inside(GetLayerData(frame, layer, fcs).value_or(ByteView()))) return false;
        }
        const DaxMessage record = EthernetRecord(frame, fcs);
        if (!inside(GetFramePayload(frame, fcs)) || !inside(GetMessagePayload(record)) ||
            GetMessageHeaderBytes(record) > frame.size() || !inside(GetMessageIPv6View(record))) {
            return false;
        }
        // Indexes past the tags that a frame carries must give nothing, not read on.
        for (size_t index = 0; index < 3; ++index) {
            if (!inside(FindRTag(frame, index).value_or(ByteView()))) return false;
        }
        std::string shown;
        // The answers from here to the end of the loop are dropped; the calls matter for the bytes
        // they read.
        GetMessageVlanText(record, shown);
        GetMessageRTagText(record, 0);
        GetMessageAvtpSubtype(record);
        GetMessageEtherTypeName(record);
    }
    // The IPv4 view goes through the IPv6 length walk as well, so bytes of the wrong version must
    // not lead it past the view either.
    for (const auto& ip : {FindIPv4Header(frame), FindIPv6Header(frame)}) {
        if (ip && (!inside(*ip) || GetIPv6HeadersLength(*ip) > ip->size())) return false;
    }

    const Bytes before = frame;
    for (const Checksum kind : kEveryChecksum) {
        // The repair can be given the record or the bare frame, and both ways have to keep the
        // promise.
        for (const bool whole_record : {false, true}) {
            DaxMessage record = EthernetRecord(frame);
            if (!(whole_record ? ChecksumFix{kind}(record) : ChecksumFix{kind}(frame))) {
                if (frame != before) return false;
                continue;
            }
            // Relies on the order of the enumerators: the kinds for IPv6 come after those for
            // IPv4.
            const bool is_ipv6 = kind >= Checksum::Icmpv6;
            const auto ip = is_ipv6 ? FindIPv6Header(frame) : FindIPv4Header(frame);
            if (!ip || !ChecksumTest{kind}(*ip)) return false;
            // Undoes the repair, so the next one starts from the original bytes and the comparison
            // with `before` stays meaningful.
            frame = before;
        }
    }
    return true;
}

// Writes the address out and reads it again under the same hint and wildcard setting that accepted
// it.
inline bool ParsesBack(const IPAddress& address, IPAddressFamily hint, Wildcards wildcards) {
    // The dotted form of an embedded IPv4 address is not read as IPv6.
    if (address.GetFamily() == IPAddressFamily::IPv6 && address.IsIPv4Embedded()) return true;
    IPAddress again;
    return again.Parse(address.ToText(IPAddressFamily::None, wildcards), hint, wildcards) && again == address;
}

inline bool ParsersHoldUp(std::string_view text) {
    using enum IPAddressFamily;
    for (const IPAddressFamily hint : {None, IPv4, IPv6}) {
        for (const Wildcards wildcards : {Wildcards::No, Wildcards::Yes}) {
            // Starts as IPv6, unlike a default address, so a parser that resets its output on
            // failure is caught by the comparison with `before`.
            IPAddress address(IPv6);
            const IPAddress before = address;
            const bool parsed = address.Parse(text, hint, wildcards);
            if (parsed ? !ParsesBack(address, hint, wildcards) : address != before) return false;
        }
    }
    IPAddress address;
    uint32_t port = 0;
    ParseAddressWithPort(text, address, port);
    // IPv6 is recognised but gives no number here, so the 42 must survive.
    NumericValue number = NumericValue::FromUInt64(42, true);
    if (ParseAddressToNumber(text, number) == AddressKind::IPv6 && number.ToUInt64() != 42) return false;
    ParseIPv4WithLeadingZeros(text);
    ParseIPv4ToHostOrder(text);
    ParseIPv6ToValue(text);

    MacPattern pattern;
    // Goes beyond the six bytes of a MAC address on both sides, down to a negative count.
    for (int bytes = -1; bytes <= 9; ++bytes) ParseMacPattern(text, pattern, bytes);
    // What the quick check accepts, the full parser has to accept too.
    if (IsMacPattern(text) && !ParseMacPattern(text, pattern)) return false;
    ParseMacNumber(text);
    IsIPv4Pattern(text);
    // Whatever goes in, the tidied pattern has four parts.
    if (SplitString(NormaliseIPv4Pattern(text), '.').size() != 4) return false;

    uint16_t type = 0;
    uint16_t second = 0;
    uint32_t protocol = 0;
    ParseEtherTypeKeyword(text, type, second);
    ParseIpProtocolKeyword(text, protocol);
    ParseAvtpSubtypeName(text);
    for (const Wildcards wildcards : {Wildcards::No, Wildcards::Yes}) NormaliseEtherTypeText(text, wildcards);

    std::string shown;
    VlanSpecToDisplayText(text, shown);
    const VlanTagInfo tags = ParseVlanSpec(text);
    // A tag field is either in range or open, so clamping must not touch the open value.
    const auto within = [](uint32_t value, uint32_t highest) {
        return value <= highest || value == VlanTagInfo::kAny;
    };
    if (protocol > 255 || !within(tags.inner.pcp, 7) || !within(tags.outer.vid, 4095)) return false;
    ParseRTagSpec(text);
    RTagSpecToDisplayText(text);

    for (const int radix : {10, 16}) {
        NumericValue::FromText(text, true, radix);
        NumericValue::FromText(text, false, radix);
    }
    // The braces make this a temporary built from the text; with round brackets it would declare a
    // new variable called `text`.
    NumericValue{text};
    return true;
}

}  // namespace vyrdax::test
