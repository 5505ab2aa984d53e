#include "sim/simulator.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text/serial_number.h"
#include "sim/can_node/can_node.h"
#include "sim/environment.h"
#include "sim/topics/topics.h"

namespace vyrdax::sim {

Simulator::Simulator() {
    PrepareEnvironment();
    SetOption("DeviceServerPort", std::to_string(service_.Port()));
}

Device& Simulator::Add(const DeviceOptions& options) {
    const uint32_t serial =
        options.serial_number != 0 ? options.serial_number : FreeSerialNumber(options.model);
    auto device = std::make_unique<Device>(serial, options.channels, bus_);
    InstallTopics(*device);
    if (!options.link.empty()) offers_.push_back(LinkKindNamed(options.link).offer(*this, *device));
    return *devices_.emplace_back(std::move(device));
}

Device& Simulator::AddNode(const NodeOptions& options) {
    Device& node = Add({.model = options.model, .link = "", .serial_number = options.serial_number});
    node.Get<CanNode>()->Join(options.network, options.can_id);
    return node;
}

void Simulator::Settle() {
    for (const auto& offer : offers_) {
        if (offer) offer->Settle();
    }
}

bool Simulator::IsQuiet() const {
    return std::ranges::all_of(devices_, [](const auto& device) { return device->IsSettled(); });
}

uint32_t Simulator::FreeSerialNumber(std::string_view model) const {
    const SerialBlock* block = FindSerialBlock(model);
    if (!block) throw std::invalid_argument("unknown model " + std::string(model));
    uint32_t serial = SerialNumberFromString(block->first_serial) + 1;
    while (std::ranges::count(devices_, serial, &Device::SerialNumber) != 0) ++serial;
    return serial;
}

}  // namespace vyrdax::sim
