#include "platform/os/wireless.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace vyrdax::os {
namespace {

constexpr Milliseconds kAnswerTimeout = 2s;
constexpr size_t kLongestDatagram = 0x10000;

// Of an IEEE 802.11 beacon.
constexpr uint16_t kIsAccessPoint = 0x0001;
constexpr uint8_t kSsidElement = 0;
constexpr size_t kLongestSsid = 32;

// Messages and attributes both start at multiples of four.
constexpr size_t PaddingAfter(size_t length) {
    return NLMSG_ALIGN(length) - length;
}

// What follows a header whose `length` counts the header too.
std::optional<ByteView> TakeBody(ByteReader& reader, size_t length, size_t header_size) {
    if (length < header_size) return std::nullopt;
    const auto body = reader.Take(length - header_size);
    reader.Skip(std::min(PaddingAfter(length), reader.Remaining()));
    return body;
}

Bytes MakeAttribute(uint16_t type, ByteView value) {
    const nlattr header{.nla_len = static_cast<uint16_t>(sizeof header + value.size()), .nla_type = type};
    return ByteWriter().Append(BytesOf(header)).Append(value).Fill(PaddingAfter(value.size())).Take();
}

// Empty for one that is absent.
ByteView FindAttribute(ByteView attributes, uint16_t type) {
    ByteReader reader(attributes);
    while (const auto header = reader.Record<nlattr>()) {
        const auto value = TakeBody(reader, header->nla_len, sizeof(nlattr));
        if (!value) break;
        if ((header->nla_type & NLA_TYPE_MASK) == type) return *value;
    }
    return {};
}

template <typename Number>
std::optional<Number> FindNumber(ByteView attributes, uint16_t type) {
    return ByteReader(FindAttribute(attributes, type)).Record<Number>();
}

// The elements are as they came over the air, from anyone.
std::string SsidOf(ByteView elements) {
    ByteReader reader(elements);
    while (const auto id = reader.U8()) {
        const auto value = reader.Take(reader.U8().value_or(0));
        if (value && id == kSsidElement) return std::string(AsText(*value).substr(0, kLongestSsid));
    }
    return {};
}

// Adds the datagram's answers to request `sequence`. Once that has ended, the result is whether it succeeded.
std::optional<bool> CollectAnswers(ByteView datagram, uint32_t sequence, std::vector<Bytes>& answers) {
    ByteReader reader(datagram);
    while (const auto header = reader.Record<nlmsghdr>()) {
        const auto body = TakeBody(reader, header->nlmsg_len, sizeof(nlmsghdr));
        if (!body) return false;
        if (header->nlmsg_seq != sequence) continue;
        if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR)
            return ByteReader(*body).Record<int32_t>() == 0;
        const ByteView attributes = ByteReader(*body).Skip(sizeof(genlmsghdr)).Rest();
        answers.emplace_back(attributes.begin(), attributes.end());
    }
    return std::nullopt;
}

}  // namespace

FileDescriptor OpenGenericNetlink() {
    return FileDescriptor(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_GENERIC));
}

std::optional<WirelessService> WirelessService::Open(FileDescriptor netlink) {
    WirelessService service(std::move(netlink));
    const auto answers = service.Ask(GENL_ID_CTRL, NLM_F_ACK, CTRL_CMD_GETFAMILY,
                                     MakeAttribute(CTRL_ATTR_FAMILY_NAME, BytesOf(NL80211_GENL_NAME)));
    if (!answers || answers->empty()) return std::nullopt;
    const auto family = FindNumber<uint16_t>(answers->front(), CTRL_ATTR_FAMILY_ID);
    if (!family) return std::nullopt;
    service.family_ = *family;
    return service;
}

std::optional<std::vector<WirelessInterface>> WirelessService::ListInterfaces() {
    const auto answers = Ask(family_, NLM_F_DUMP, NL80211_CMD_GET_INTERFACE, {});
    if (!answers) return std::nullopt;
    std::vector<WirelessInterface> radios;
    for (const Bytes& answer : *answers) {
        // One without an index, such as a peer-to-peer device, is no network interface.
        const auto index = FindNumber<uint32_t>(answer, NL80211_ATTR_IFINDEX);
        const std::string_view name = AsText(FindAttribute(answer, NL80211_ATTR_IFNAME));
        if (index) radios.push_back({*index, std::string(name.substr(0, name.find('\0')))});
    }
    return radios;
}

std::optional<std::vector<AccessPoint>> WirelessService::ListAccessPoints(const WirelessInterface& radio) {
    const auto answers = Ask(family_, NLM_F_DUMP, NL80211_CMD_GET_SCAN,
                             MakeAttribute(NL80211_ATTR_IFINDEX, BytesOf(radio.index)));
    if (!answers) return std::nullopt;
    std::vector<AccessPoint> points;
    for (const Bytes& answer : *answers) {
        const ByteView station = FindAttribute(answer, NL80211_ATTR_BSS);
        const uint16_t capability = FindNumber<uint16_t>(station, NL80211_BSS_CAPABILITY).value_or(0);
        points.push_back({.ssid = SsidOf(FindAttribute(station, NL80211_BSS_INFORMATION_ELEMENTS)),
                          .connectable = (capability & kIsAccessPoint) != 0});
    }
    return points;
}

std::optional<std::vector<Bytes>> WirelessService::Ask(uint16_t family, uint16_t flags, uint8_t command,
                                                       ByteView attributes) {
    const genlmsghdr generic{.cmd = command, .version = 1, .reserved = 0};
    const nlmsghdr header{
        .nlmsg_len = static_cast<uint32_t>(sizeof header + sizeof generic + attributes.size()),
        .nlmsg_type = family,
        .nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | flags),
        .nlmsg_seq = ++sequence_,
        .nlmsg_pid = 0};
    const Bytes request =
        ByteWriter().Append(BytesOf(header)).Append(BytesOf(generic)).Append(attributes).Take();
    if (netlink_.WriteSome(request) != request.size()) return std::nullopt;

    const Deadline deadline(kAnswerTimeout);
    std::vector<Bytes> answers;
    Bytes datagram(kLongestDatagram);
    while (netlink_.WaitReadable(deadline.Remaining())) {
        const auto size = netlink_.ReadSome(datagram);
        if (!size) break;
        const auto succeeded = CollectAnswers(ByteView(datagram).first(*size), sequence_, answers);
        if (succeeded) return *succeeded ? std::optional(std::move(answers)) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vyrdax::os
