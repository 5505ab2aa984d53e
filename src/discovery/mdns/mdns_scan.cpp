#include "discovery/mdns/mdns_scan.h"

#include <algorithm>

#include "catalogue/product_names.h"
#include "discovery/mdns/mdns_finder.h"
#include "models/device_port.h"

namespace vyrdax {

void AddTcpDevices(const TypeSet& types, size_t max, std::vector<DaxDevice>& found) {
    std::vector<DaxDevice> answers;
    if (dravikdnsFinderWindows().Find(answers)) MergeTcpDevices(answers, types, max, found);
}

void MergeTcpDevices(std::span<const DaxDevice> answers, const TypeSet& types, size_t max,
                     std::vector<DaxDevice>& found) {
    for (const DaxDevice& answer : answers) {
        const auto port = CreateDevicePort(answer);
        if (!port || !port->SupportsTcpConnection()) continue;

        const auto known = std::ranges::find(found, answer.serialNumber, &DaxDevice::serialNumber);
        if (known != found.end()) {
            // An answer without address or port must not take the place of a record that works.
            if (known->networkAttached != 0 && IsTcpRecord(answer) && answer.tcpPort != 0) *known = answer;
        } else if (found.size() >= max) {
            return;
        } else if (IsWanted(types, DeviceType{answer.deviceType})) {
            found.push_back(answer);
        }
    }
}

}  // namespace vyrdax
