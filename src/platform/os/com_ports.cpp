#include "platform/os/com_ports.h"

#include <charconv>

#include "platform/os/paths.h"

namespace vyrdax::os {
namespace {

struct TtyFamily {
    std::string_view prefix;
    uint32_t first_port;
    uint32_t count;
};

constexpr TtyFamily kFamilies[] = {{"ttyS", 1, 32}, {"ttyUSB", 33, 111}, {"ttyACM", 144, 111}};

}  // namespace

uint32_t ComPortOfTty(std::string_view name) {
    for (const auto& [prefix, first_port, count] : kFamilies) {
        if (!name.starts_with(prefix)) continue;
        uint32_t index = 0;
        const auto [end, error] = std::from_chars(name.begin() + prefix.size(), name.end(), index);
        if (error == std::errc() && end == name.end() && index < count) return first_port + index;
    }
    return 0;
}

std::optional<std::string> ComPortPath(uint32_t port) {
    for (const auto& [prefix, first_port, count] : kFamilies) {
        if (port - first_port < count) {
            return SystemPath("/dev/").append(prefix).append(std::to_string(port - first_port));
        }
    }
    return std::nullopt;
}

std::unique_ptr<Tty> OpenComPort(uint32_t port) {
    const auto path = ComPortPath(port);
    return path ? OpenTty(*path) : nullptr;
}

}  // namespace vyrdax::os
