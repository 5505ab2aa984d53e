#include "transports/service/service_protocol.h"

#include "catalogue/device_types.h"
#include "platform/options/options.h"
#include "platform/text/characters.h"
#include "platform/text/number_parsing.h"
#include "platform/text/serial_number.h"
#include "platform/text/strings.h"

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
    // A text that only begins with an address or a port is neither, and a port out of range is none.
    if (address.find('\0') != std::string_view::npos || port.empty() || !IsDigit(port.front()))
        return std::nullopt;
    const auto octets = os::ParseIpv4(address);
    const auto number = ParseInteger<uint32_t>(port, 0);
    if (!octets || number.length != port.size() || number.out_of_range || number.value == 0 ||
        number.value > UINT16_MAX)
        return std::nullopt;
    return os::SocketAddress{*octets, static_cast<uint16_t>(number.value)};
}

std::optional<DaxDevice> ParseListLine(std::string_view line) {
    const auto fields = SplitString(line, ' ');
    if (fields.size() != 3) return std::nullopt;
    const auto endpoint = ParseEndpoint(fields[1], fields[2]);
    if (!endpoint) return std::nullopt;

    DaxDevice record{};
    record.serialNumber = SerialNumberFromString(fields[0]);
    record.deviceType = ToCode(DeviceTypeFromSerial(record.serialNumber).value_or(DeviceType::Unknown));
    record.clientLimit = 1;
    record.flags = DAX_DEVICE_HELD_BY_SERIAL;
    CopyBytes(endpoint->address, record.ipv4Address);
    record.tcpPort = endpoint->port;
    return record;
}

std::optional<os::SocketAddress> ParseOpenReply(std::string_view reply) {
    const auto fields = SplitString(reply, ' ');
    if (fields.size() != 2) return std::nullopt;
    return ParseEndpoint(fields[0], fields[1]);
}

}  // namespace DravikNexd
}  // namespace vyrdax
