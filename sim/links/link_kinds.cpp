#include "sim/links/link_kinds.h"

#include "sim/simulator.h"

namespace vyrdax::sim {
namespace {

std::unique_ptr<Offer> OfferThroughService(Simulator& simulator, Device& device) {
    simulator.Service().Offer(device);
    return nullptr;
}

constexpr LinkKind kLinkKinds[] = {
    {"service", OfferThroughService},
};

}  // namespace

std::span<const LinkKind> LinkKinds() {
    return kLinkKinds;
}

}  // namespace vyrdax::sim
