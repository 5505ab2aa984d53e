#include "ethernet/text/protocol_names.h"

#include "ethernet/frame/record_fields.h"
#include "platform/text/format.h"
#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

struct Protocol {
    int32_t number;
    std::string_view name;
    std::string_view keyword;
    std::string_view short_name;
};

constexpr int32_t kMaxFrameLength = 1500;  // up to here the EtherType field is a length

constexpr Protocol kEtherTypes[] = {
    {0x0000, "", "raw"},
    {0x0800, "IPv4", "ipv4", "IPv4"},
    {0x0806, "ARP", "arp", "ARP"},
    {0x0842, "Wake-on-LAN Magic Packet"},
    {0x1337, "SYN-3 heartbeat protocol (SYNdog)"},
    {0x22EA, "802.1Qat (MSRP)", "msrp", "MSRP"},
    {0x22F0, "IEEE1722", "ieee1722", "IEEE1722"},
    {0x22F3, "IETF TRILL Protocol"},
    {0x6003, "DECnet Phase IV"},
    {0x8035, "Reverse Address Resolution Protocol (RARP)"},
    {0x809B, "AppleTalk (Ethertalk)"},
    {0x80F3, "AppleTalk Address Resolution Protocol (AARP)"},
    {0x8100, "802.1Q Virtual LAN", "vlan-tagged frame"},
    {0x8137, "Novell IPX (alt)"},
    {0x8138, "Novell"},
    {0x814C, "SNMP"},
    {0x8204, "QNX Qnet"},
    {0x86DD, "IPv6", "ipv6", "IPv6"},
    {0x8808, "MAC Control"},
    {0x8809, "Slow Protocols (IEEE 802.3)"},
    {0x8819, "CobraNet"},
    {0x8847, "MPLS unicast"},
    {0x8848, "MPLS multicast"},
    {0x8863, "PPPoE Discovery Stage"},
    {0x8864, "PPPoE Session Stage"},
    {0x886F, "Microsoft NLB heartbeat [5]"},
    {0x8870, "Jumbo Frames"},
    {0x887B, "HomePlug 1.0 MME"},
    {0x888E, "EAP over LAN (IEEE 802.1X)"},
    {0x8892, "PROFINET Protocol"},
    {0x889A, "HyperSCSI (SCSI over Ethernet)"},
    {0x88A2, "ATA over Ethernet"},
    {0x88A4, "EtherCAT Frame"},
    {0x88A8, "802.1ad Provider Bridge (Q-in-Q)", "ieee 802.1ad"},
    {0x88AB, "Ethernet Powerlink"},
    {0x88CC, "LLDP"},
    {0x88CD, "sercos III"},
    {0x88D8, "Circuit Emulation Services over Ethernet (MEF-8)"},
    {0x88E1, "HomePlug AV MME"},
    {0x88E3, "Media Redundancy Protocol (IEC62439-2)"},
    {0x88E5, "MAC security (IEEE 802.1AE)"},
    {0x88F5, "IEEE Std 802.1Q - Multiple VLAN Registration Protocol (MVRP)", "mvrp", "MVRP"},
    {0x88F6, "IEEE Std 802.1Q - Multiple Multicast Registration Protocol (MMRP)"},
    {0x88F7, "PTP", "ptp", "PTP"},
    {0x8902, "IEEE 802.1ag Connectivity Fault Management (CFM) Protocol / ITU-T Recommendation Y.1731 (OAM)"},
    {0x8906, "Fibre Channel over Ethernet"},
    {0x8914, "FCoE Initialization Protocol"},
    {0x9000, "Configuration Test Protocol (Loop)[7]"},
    {0x9100, "Q-in-Q"},
    {0xAAC5, "Q3M"},
    {0xCAB1, "Host -> VYR HW"},
    {0xCAB2, "VYR HW -> Host"},
    {0xCAFE, "Veritas Low Latency Transport (LLT)"},
    {0xED5A, "Marvell DSA"},
    {0xF1C1, "802.1CB R-Tag"},
};

constexpr Protocol kIpProtocols[] = {
    {0, "HOPOPT", "hopopt"},  {1, "ICMPv4", "icmpv4"},
    {2, "IGMP", "igmp"},      {6, "TCP", "tcp"},
    {17, "UDP", "udp"},       {41, "IPv6"},
    {43, "IPv6-Route"},       {44, "IPv6-Frag"},
    {58, "ICMPv6", "icmpv6"}, {254, "Fragment", "fragment"},
    {255, "255", "raw"},
};

// Here the name is also the keyword.
constexpr Protocol kAvtpSubtypes[] = {
    {0x00, "IEC 61883"},
    {0x02, "AAF"},
    {0x03, "CVF"},
    {0x04, "CRF"},
    {0x05, "TSCF"},
    {0x07, "RVF"},
    {0x6E, "AEF Continuous"},
    {0x82, "NTSCF"},
    {0xEE, "AEF Discrete"},
    {0xFA, "ADP"},
    {0xFB, "AECP"},
    {0xFC, "ACMP"},
};

const Protocol* FindNumber(std::span<const Protocol> table, int32_t number) {
    const auto row = std::ranges::find(table, number, &Protocol::number);
    return row != table.end() ? &*row : nullptr;
}

std::optional<uint16_t> FindText(std::span<const Protocol> table, std::string_view Protocol::*column,
                                 std::string_view text) {
    for (const Protocol& row : table) {
        if (!text.empty() && EqualsNoCase(row.*column, text)) return static_cast<uint16_t>(row.number);
    }
    return std::nullopt;
}

}  // namespace

std::string GetEtherTypeName(int32_t type) {
    if (type <= kMaxFrameLength) return Format("Length %d (IEEE 802.3 Ethernet)", type);
    const Protocol* row = FindNumber(kEtherTypes, type);
    return row ? std::string(row->name) : Format("Unknown EtherType: %04X", type);
}

std::string GetMessageEtherTypeName(const DaxMessage& record) {
    return GetEtherTypeName(GetMessageEtherType(record));
}

std::string GetIpProtocolName(int32_t number) {
    if (number < 0) return "IP number not found";
    const Protocol* row = FindNumber(kIpProtocols, number);
    return row ? std::string(row->name) : Format("0x%02X", number);
}

std::optional<std::string_view> GetMessageAvtpSubtypeName(const DaxMessage& record) {
    const Protocol* row = FindNumber(kAvtpSubtypes, GetMessageAvtpSubtype(record));
    if (!row) return std::nullopt;
    return row->name;
}

std::optional<uint16_t> ParseEtherTypeKeyword(std::string_view text) {
    if (const auto type = FindText(kEtherTypes, &Protocol::keyword, text)) return type;
    const int32_t number = StringToInt(text, 0);
    if (!IsNumber(text, 0) || number > UINT16_MAX) return std::nullopt;
    return static_cast<uint16_t>(number);
}

bool ParseEtherTypeKeyword(std::string_view text, uint16_t& type, uint16_t& second) {
    const auto parsed = ParseEtherTypeKeyword(text);
    type = parsed.value_or(0);
    second = 0xFFFF;
    return parsed.has_value();
}

bool ParseIpProtocolKeyword(std::string_view text, uint32_t& number) {
    const auto keyword = FindText(kIpProtocols, &Protocol::keyword, text);
    const auto read = keyword ? *keyword : static_cast<int32_t>(ParseInteger<uint32_t>(text, 0).value);
    number = std::clamp(read, 0, 255);
    return read >= 0 && read <= 255;
}

std::optional<uint32_t> ParseAvtpSubtypeName(std::string_view text) {
    return FindText(kAvtpSubtypes, &Protocol::name, text);
}

std::string NormaliseEtherTypeText(std::string_view text, Wildcards wildcards) {
    if (const size_t remark = text.find(" ("); remark != kNotFound)
        return std::string(text.substr(0, remark));

    const std::string padded = "0000" + std::string(text);
    std::string digits = padded.substr(padded.size() - 4);
    for (char& c : digits) {
        if (wildcards == Wildcards::Yes && ToLowerAscii(c) == 'x') {
            c = 'X';
        } else if (HexDigitValue(c) == kNotADigit) {
            return "0x0000";
        }
    }
    if (digits.find('X') != kNotFound) return "0x" + digits;

    const int32_t type = StringToInt(digits, 16);
    const Protocol* row = FindNumber(kEtherTypes, type);
    return row && !row->short_name.empty() ? std::string(row->short_name) : Format("0x%04X", type);
}

}  // namespace vyrdax
