// Who a simulated device is, and its proof of that.
#pragma once

#include <vector>

#include "messages/handshake/challenge_response.h"
#include "messages/wire/reports.h"
#include "sim/device.h"

namespace vyrdax::sim {

struct Identity final : Topic {
    explicit Identity(Device& device);

    // Its low half is the serial number.
    uint64_t identity;
    // Change these to make a forgery.
    HandshakeSecrets secrets;
    uint64_t imei;
    // The first is the main one.
    std::vector<NetworkMacAddress> mac_addresses;
};

}  // namespace vyrdax::sim
