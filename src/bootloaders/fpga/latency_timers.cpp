#include "bootloaders/fpga/latency_timers.h"

#include <algorithm>
#include <array>

#include "platform/options/registry.h"

namespace vyrdax {
namespace {

constexpr std::string_view kBusKey = R"(SYSTEM\CurrentControlSet\Enum\FTDIBUS)";
constexpr std::string_view kAdapterPrefix = "VID_0403+PID_6001+VYR";
constexpr std::string_view kConfigName = "ConfigData";
constexpr size_t kMaxConfigSize = 300;
constexpr uint32_t kLatencyMs = 2;

using Config = std::array<uint8_t, 34>;

// Nothing for an adapter of another family.
std::optional<Config> ConfigOf(std::string_view adapter) {
    constexpr size_t kDifferingByte = 20;
    Config config = {0x01, 0x00, 0x3F, 0x3F, 0x10, 0x27, 0x88, 0x13, 0xC4, 0x09, 0xE2, 0x04,
                     0x71, 0x02, 0x38, 0x41, 0x9C, 0x80, 0x4E, 0xC0, 0x01, 0x00, 0x1A, 0x00,
                     0x0D, 0x00, 0x06, 0x40, 0x03, 0x80, 0x00, 0x00, 0xD0, 0x80};
    if (!adapter.starts_with(kAdapterPrefix)) return std::nullopt;
    if (adapter.find("VYRV") != std::string_view::npos) return config;
    if (adapter.find("VYRB") == std::string_view::npos) return std::nullopt;
    config[kDifferingByte] = 0;
    return config;
}

}  // namespace

void FixFtdiLatencyTimers() {
    const RegistryKey bus{RegistryRoot::LocalMachine, std::string(kBusKey)};
    for (const std::string& adapter : RegListSubkeys(bus)) {
        const auto config = ConfigOf(adapter);
        if (!config) continue;
        const RegistryKey key{bus.root, bus.path + "\\" + adapter + R"(\0000\Device Parameters)"};
        const auto present = RegReadValue(key, kConfigName);
        if (!present || present->data.size() > kMaxConfigSize) continue;

        if (!std::ranges::equal(present->data, *config)) RegWriteBinary(key, kConfigName, *config);
        RegWriteDWORD(key, "LatencyTimer", kLatencyMs);
    }
}

}  // namespace vyrdax
