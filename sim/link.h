// What carries a simulated device's bytes to one host: a socket, a terminal, a stand-in USB library.
#pragma once

#include <cstdint>

#include "platform/bytes.h"

namespace vyrdax::sim {

// 0 is the main unit; 1 and 2 are the expansion slots.
using Channel = uint32_t;

enum class Hangup { Orderly, Abrupt };

// A link calls Device::Attach, hands the host's bytes to Device::Receive, and calls Device::Detach before
// it is destroyed. The device calls the operations below with its lock held, so they neither wait nor call
// the device, and the link holds no lock of its own while it calls the device.
class Link {
public:
    virtual ~Link() = default;

    virtual void Send(Channel channel, ByteView bytes) = 0;
    // Bytes that the host has not taken yet. The load generator holds back while they are many.
    virtual size_t Backlog() const { return 0; }

    // Cuts the host's connection, where there is such a thing.
    virtual void Drop(Hangup /*how*/) {}
    // The device was unplugged or has returned.
    virtual void SetPresent(bool /*present*/) {}
    // While stalled, the link leaves the host's bytes where they are.
    virtual void SetStalled(bool /*stalled*/) {}
    // While stalled, the link still takes this many more of the host's bytes.
    virtual void LetThrough(size_t /*bytes*/) {}
};

}  // namespace vyrdax::sim
