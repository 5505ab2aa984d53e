#include "platform/os/inet_text.h"

#include <arpa/inet.h>

namespace vyrdax::os {

std::optional<Ipv6Address> ParseIpv6(std::string_view text) {
    Ipv6Address address{};
    if (inet_pton(AF_INET6, std::string(text).c_str(), address.data()) != 1) return std::nullopt;
    return address;
}

std::string Ipv6ToText(const Ipv6Address& address) {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, address.data(), text, sizeof text);
    return text;
}

uint32_t ParseIpv4Loosely(std::string_view text) {
    return inet_addr(std::string(text).c_str());
}

}  // namespace vyrdax::os
