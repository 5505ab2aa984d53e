// What the library and the local device service have agreed on; docs/device-service.md has the requests.
#pragma once

#include <vyrdax/device.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/socket.h"

namespace vyrdax {

// Whether devices are found and reached through the service: the option `UseDeviceServer`, on by default.
bool UseDeviceServer();

namespace DravikNexd {

inline constexpr int kProtocolNumber = 2;
inline constexpr uint16_t kDefaultPort = 26741;
// The room for a find or open reply.
inline constexpr size_t kListReplySize = 512;

// Loopback, at the option `DeviceServerPort`.
os::SocketAddress ServiceEndpoint();

// The datagram for a command such as "find" or "load com".
std::string RequestText(std::string_view command);

// Sends the command and waits for its reply, which fails the exchange when longer than `max_reply`.
std::optional<std::string> Exchange(os::SocketHandle& socket, std::string_view command, size_t max_reply);

// The endpoint that two fields of a reply name.
std::optional<os::SocketAddress> ParseEndpoint(std::string_view address, std::string_view port);

// A line of the reply to "find": serial number, address and port. The type is 0 for a serial number of no
// model.
std::optional<DaxDevice> ParseListLine(std::string_view line);
// The reply to "open": the address and port of the device's stream.
std::optional<os::SocketAddress> ParseOpenReply(std::string_view reply);

}  // namespace DravikNexd
}  // namespace vyrdax
