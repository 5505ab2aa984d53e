// The ways in which a simulated device can be put where the library finds it.
#pragma once

#include <memory>
#include <span>
#include <string_view>

namespace vyrdax::sim {

class Device;
class Simulator;

// What a kind of link needs for as long as it offers a device. It is destroyed before the device.
class Offer {
public:
    virtual ~Offer() = default;
};

struct LinkKind {
    std::string_view name;
    // Also sets the options that the library needs for this link. Throws when it cannot offer the device.
    // Null when there is nothing to keep.
    std::unique_ptr<Offer> (*offer)(Simulator& simulator, Device& device);
};

std::span<const LinkKind> LinkKinds();

}  // namespace vyrdax::sim
