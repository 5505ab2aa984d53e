/*
 * Pairs the name of each link kind with the function that offers a device over it, in one constant
 * table that LinkKinds exposes and LinkKindNamed searches.
 */
#include "sim/links/link_kinds.h"

#include <algorithm>
#include <stdexcept>

#include "sim/network/network_offer.h"
#include "sim/quarrin/quarrin_link.h"
#include "sim/simulator.h"
#include "sim/usb/usb_offers.h"

namespace vyrdax::sim {
namespace {

std::unique_ptr<Offer> OfferThroughService(Simulator& simulator, Device& device) {
    // The service never offers a Tovel: the library lists it beside the service's devices.
    if (device.Type() == DeviceType::Tovel) {
        // The caller owns the link through the returned offer, so it lasts until that offer is
        // destroyed.
        auto link = std::make_unique<QuarrinLink>(device);
        link->Start();
        return link;
    }
    simulator.Service().Offer(device);
    return nullptr;
}

// Entries that name no model keep the default from LinkKind. The designated ones do so to reach
// the last field without giving a model.
constexpr LinkKind kLinkKinds[] = {
    {"service", OfferThroughService},
    {.name = "tcp", .offer = OfferOverTcp, .needs_private_network = true},
    {.name = "ethernet", .offer = OfferOnEthernet, .needs_private_network = true},
    {"com", OfferOnComPort, "Talmo2"},
    {"d2xx", OfferThroughD2xx, "ZebA2B"},
    {"d3xx", OfferThroughD3xx, "ZebA2B"},
};

}  // namespace

std::span<const LinkKind> LinkKinds() {
    return kLinkKinds;
}

const LinkKind& LinkKindNamed(const std::string& name) {
    const auto kinds = LinkKinds();
    const auto found = std::ranges::find(kinds, name, &LinkKind::name);
    if (found == kinds.end()) throw std::invalid_argument("unknown link " + name);
    // The reference points into the static table, so it may be kept.
    return *found;
}

}  // namespace vyrdax::sim
