// CDaxBaseCANNodeFactory: the nodes on the CAN networks of one open device, for the find and open exports
// while that device is the context.
#pragma once

#include <memory>

#include "api/objects/factory.h"

namespace vyrdax {

class cvyrDravik;

class CDaxBaseCANNodeFactory final : public IDaxBaseFactory {
public:
    explicit CDaxBaseCANNodeFactory(std::weak_ptr<cvyrDravik> parent) : parent_(std::move(parent)) {}

    // Scans the network that `node` names, which is required; the types are not looked at. A failed scan
    // gives nothing, with 262 + its status as the last error.
    std::optional<size_t> Find(const TypeSet& types, std::span<DaxDevice> records,
                               const DaxNodeOptions* node) override;
    // Nodes are listed only by Find.
    std::optional<size_t> FindEx(const TypeSet&, std::span<DaxDevice>) override { return 0; }
    std::optional<size_t> FindShort(const TypeSet&, std::span<DaxDeviceShort>) override { return 0; }

    // An unopened node object; the open names the node.
    std::unique_ptr<IDaxBase> Create(const DaxDevice* record) override;

private:
    const std::weak_ptr<cvyrDravik> parent_;
};

}  // namespace vyrdax
