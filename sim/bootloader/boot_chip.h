// A simulated chip that takes firmware. It sees the payload of a request and knows nothing of the framing, so
// the same chip can stand behind a byte stream, a channel of one, or a CAN network.
#pragma once

#include <optional>

#include "sim/device.h"

namespace vyrdax::sim {

struct BootReply {
    bool accepted = false;
    Bytes data = {};
};

// Used under the device's lock.
class BootChip {
public:
    // `id` names the chip in the topics Flash, Versions and BootFaults.
    BootChip(Device& device, ChipId id) : device_(device), id_(id) {}
    virtual ~BootChip() = default;

    ChipId Id() const { return id_; }

    // Carries the request out, faults permitting; nothing when no reply is to be sent. The payload starts
    // with the command and may end with a pad byte.
    std::optional<BootReply> Answer(ByteView payload);

protected:
    Device& GetDevice() const { return device_; }

    virtual uint32_t CommandOf(ByteView payload) const = 0;
    virtual std::optional<BootReply> Execute(ByteView payload) = 0;

private:
    Device& device_;
    const ChipId id_;
};

}  // namespace vyrdax::sim
