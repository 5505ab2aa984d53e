// The ways in which a simulated device can be put where the library finds it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vyrdax::sim {

class Device;
class Simulator;

// What a kind of link needs for as long as it offers a device. It is destroyed before the device.
class Offer {
public:
    virtual ~Offer() = default;

    // Where a thread of its own answers searches: answers those that are waiting, on the caller's thread.
    virtual void Settle() {}
};

struct LinkKind {
    std::string_view name;
    // Also sets the options that the library needs for this link. Throws when it cannot offer the device.
    // Null when there is nothing to keep.
    std::unique_ptr<Offer> (*offer)(Simulator& simulator, Device& device);
    // One that has this link, for when none is named.
    std::string_view usual_model = "Talmo3";
    // It broadcasts, so EnterPrivateNetwork must come first.
    bool needs_private_network = false;
};

std::span<const LinkKind> LinkKinds();
// Throws std::invalid_argument when there is none.
const LinkKind& LinkKindNamed(const std::string& name);

}  // namespace vyrdax::sim
