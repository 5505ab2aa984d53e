// The buses that simulated devices and nodes share: what one sends, all others hear.
#pragma once

#include <vyrdax/message.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "catalogue/networks.h"
#include "platform/bytes.h"

namespace vyrdax::sim {

// A message record that owns its long payload.
class BusFrame {
public:
    explicit BusFrame(const DaxMessage& record);

    // The extra-data pointer is valid while this frame or a copy of it lives.
    const DaxMessage& Record() const { return record_; }
    NetworkId Network() const { return record_.networkIdHigh << 8 | record_.networkIdLow; }
    ByteView Payload() const;

private:
    DaxMessage record_;
    std::shared_ptr<Bytes> long_payload_;
};

// A classic CAN frame or, with more than eight bytes, a CAN FD frame.
BusFrame CanFrame(NetworkId network, uint32_t identifier, ByteView data);

using BusFrames = std::vector<BusFrame>;

// One object stands for all networks; a frame names its own.
class Bus {
public:
    using Listener = std::function<void(const BusFrames&)>;

    // A place on the bus for as long as it lives. The listener runs on the sender's thread under the bus's
    // lock: it may send, but takes no lock that another sender holds, such as a device's.
    class Tap {
    public:
        Tap(Bus& bus, Listener listener);
        Tap(const Tap&) = delete;
        Tap& operator=(const Tap&) = delete;
        ~Tap();

        void Send(const BusFrames& frames) const { bus_.Deliver(frames, this); }
        bool IsAlone() const;

    private:
        friend class Bus;
        Bus& bus_;
        Listener listener_;
    };

    // From a node that only talks.
    void Send(const BusFrames& frames) { Deliver(frames, nullptr); }

private:
    void Deliver(const BusFrames& frames, const Tap* sender);

    std::recursive_mutex mutex_;
    std::vector<const Tap*> taps_;
};

}  // namespace vyrdax::sim
