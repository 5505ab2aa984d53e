// A simulation: devices on shared buses, the service that offers them, and the options that lead the
// library to them. It needs VYRDAX_ROOT; docs/simulator.md shows how to use and extend it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/bus.h"
#include "sim/device.h"
#include "sim/links/link_kinds.h"
#include "sim/service/device_service.h"

namespace vyrdax::sim {

struct DeviceOptions {
    // The name of a DeviceType, or "ZebTarn2ZL".
    std::string model = "Talmo3";
    // The name of a LinkKind. Empty offers the device nowhere: attach a link of your own.
    std::string link = "service";
    // 0: the first of the model's block that is free, from 1.
    uint32_t serial_number = 0;
    // 0: three for a model with expansion slots, else one.
    uint32_t channels = 0;
};

struct NodeOptions {
    // ZebIO2Tessel or DaxECU12.
    std::string model = "ZebIO2Tessel";
    // Every device that carries this network reaches the node.
    NetworkId network = DAX_NETWORK_HS_CAN;
    uint32_t can_id = 0x0CDA0100;
    // 0: the first of the model's block that is free.
    uint32_t serial_number = 0;
};

class Simulator {
public:
    Simulator();

    // Throws std::invalid_argument for a model or link that it does not know.
    Device& Add(const DeviceOptions& options = {});
    // A node on a CAN network of the devices, offered on no link: sim/can_node/can_node.h.
    Device& AddNode(const NodeOptions& options = {});

    // In the order in which they were added.
    Device& GetDevice(size_t index = 0) const { return *devices_.at(index); }
    size_t DeviceCount() const { return devices_.size(); }
    Bus& GetBus() { return bus_; }
    DeviceService& Service() { return service_; }
    // Returns when the searches that have been sent on the private network are answered.
    void Settle();
    // Whether every device and node has handled all that reached it, and handed its hosts all that it sent.
    bool IsQuiet() const;

private:
    uint32_t FreeSerialNumber(std::string_view model) const;

    // Each uses those above it.
    Bus bus_;
    std::vector<std::unique_ptr<Device>> devices_;
    DeviceService service_;
    std::vector<std::unique_ptr<Offer>> offers_;
};

}  // namespace vyrdax::sim
