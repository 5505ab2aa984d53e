#include "models/model.h"

#include <utility>

namespace vyrdax {

std::set<uint32_t> NetworkCounts::DeviceIndices() const {
    using enum NetworkType;
    const std::pair<NetworkType, uint8_t> families[] = {
        {Can, can},
        {LowSpeedCan, low_speed_can},
        {SingleWireCan, single_wire_can},
        {Lin, lin},
        {Iso9141, k_line},
        {FlexRay, flexray},
        {Ethernet, ethernet},
        {AutomotiveEthernet, automotive_ethernet},
        {I2c, i2c},
        {A2b, a2b},
        {Spi, spi},
        {Mdio, mdio},
    };
    std::set<uint32_t> indices;
    const auto add = [&](NetworkId id) { indices.insert(static_cast<uint32_t>(NetworkIdToDeviceIndex(id))); };
    for (auto [family, wanted] : families) {
        for (const NetworkDefinition& network : DefaultNetworkDefinitions::Instance().All()) {
            if (network.type != family || wanted == 0) continue;
            add(network.id);
            --wanted;
        }
    }
    for (const NetworkId id : others) add(id);
    return indices;
}

const Model* FindModel(DeviceType type, uint32_t serial) {
    for (const Model& model : Models()) {
        if (model.type == type && (!model.owns_serial || model.owns_serial(serial))) return &model;
    }
    return nullptr;
}

std::unique_ptr<DevicePort> CreateDevicePort(const DaxDevice& record) {
    const Model* model = FindModel(DeviceType{record.deviceType}, record.serialNumber);
    return model ? model->port(*model, record) : nullptr;
}

}  // namespace vyrdax
