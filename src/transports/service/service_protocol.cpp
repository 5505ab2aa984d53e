#include "transports/service/service_protocol.h"

#include "platform/options/options.h"
#include "platform/text/number_parsing.h"

namespace vyrdax {

bool UseDeviceServer() {
    return ReadBoolOption("UseDeviceServer", true);
}

namespace DravikNexd {

os::SocketAddress ServiceEndpoint() {
    const int32_t port = ReadIntOption("DeviceServerPort", kDefaultPort);
    return {os::kLoopback, port > 0 && port <= UINT16_MAX ? static_cast<uint16_t>(port) : kDefaultPort};
}

std::string RequestText(std::string_view command) {
    return std::to_string(kProtocolNumber).append(" ").append(command);
}

std::optional<std::string> Exchange(os::SocketHandle& socket, std::string_view command, size_t max_reply) {
    Bytes reply(max_reply);
    const auto length = socket.Request(AsBytes(RequestText(command)), reply);
    if (!length) return std::nullopt;
    return std::string(AsText(reply).substr(0, *length));
}

std::optional<os::SocketAddress> ParseEndpoint(std::string_view address, std::string_view port) {
    const auto octets = os::ParseIpv4(address);
    if (!octets) return std::nullopt;
    return os::SocketAddress{*octets, static_cast<uint16_t>(StringToInt(port, 0))};
}

}  // namespace DravikNexd
}  // namespace vyrdax
