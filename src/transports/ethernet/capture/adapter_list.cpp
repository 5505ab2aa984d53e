#include "transports/ethernet/capture/adapter_list.h"

#include <algorithm>
#include <cstdio>

#include "platform/files/file_system.h"
#include "platform/os/paths.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

// Only a USB adapter tells the system what it is.
std::string Describe(const os::NetworkAdapter& adapter) {
    const auto product =
        ReadWholeFile(os::SystemPath("/sys/class/net/" + adapter.name + "/device/../product"));
    if (!product) return adapter.loopback ? "Loopback" : "Network adapter";
    const std::string_view text = AsText(*product);
    return std::string(text.substr(0, text.find('\n')));
}

std::string DisplayName(const os::NetworkAdapter& adapter) {
    const std::string description = Describe(adapter);
    std::string name = adapter.name + " : " + description;
    if (description.find("LAN9512/LAN9514") == std::string::npos) return name;
    return "Corvani Ethernet EVB ( " + name + " )";
}

}  // namespace

std::vector<PcapAdapterRecord> JoinAdapterLists(std::span<const os::CaptureDevice> devices,
                                                std::span<const os::NetworkAdapter> adapters) {
    std::vector<PcapAdapterRecord> records;
    for (const os::CaptureDevice& device : devices) {
        PcapAdapterRecord& record = records.emplace_back(PcapAdapterRecord{device});
        record.excluded = FindNoCase(device.description, "WAN Miniport") != std::string::npos;
        const auto adapter = std::ranges::find(adapters, device.name, &os::NetworkAdapter::name);
        if (adapter == adapters.end()) continue;
        record.display_name = DisplayName(*adapter);
        record.mac = adapter->mac;
        record.interface_index = adapter->index;
    }
    return records;
}

void PrintAdapterName(const os::NetworkAdapter& adapter) {
    std::printf("adapter_name:%s\n", adapter.name.c_str());
}

}  // namespace vyrdax
