// The two broadcasts that ask devices for their serial number, and the replies. Which of them a device
// answers is up to its firmware.
#pragma once

#include "transports/ethernet/frames/device_frame.h"

namespace vyrdax {

Bytes BuildIdentifyRequest();
Bytes BuildSerialNumberRequest(const MacBytes& adapter);

struct DiscoveryReply {
    MacBytes device;
    uint32_t serial_number;  // never 0
};

// Nothing for any other frame.
std::optional<DiscoveryReply> ParseDiscoveryReply(ByteView frame);

}  // namespace vyrdax
