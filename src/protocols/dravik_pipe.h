// A pipe of message records to one network of a device, for the protocols that run over a bus.
#pragma once

#include <vyrdax/message.h>

#include <vector>

namespace vyrdax {

// Transmit may run beside the three operations on the received records, which are for one thread at a time.
class IDravikPipe {
public:
    virtual ~IDravikPipe() = default;

    // Makes sure that the device is open and carries traffic.
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() = 0;
    // Runs the device's authenticity handshake.
    virtual bool Authenticate() = 0;

    // Replaces the held records by all that the device has received since, on any of its networks.
    // False when the link is down.
    virtual bool ReadMessages() = 0;
    virtual const std::vector<DaxMessage>& GetMessages() = 0;
    virtual void ClearMessages() = 0;

    virtual bool Transmit(const DaxMessage& message) = 0;
};

}  // namespace vyrdax
