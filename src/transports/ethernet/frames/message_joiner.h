// Turns device frames back into the messages that were cut into them.
#pragma once

#include "transports/ethernet/frames/device_frame.h"
#include "transports/ethernet/frames/pending_groups.h"

namespace vyrdax {

// For devices that put a header of their own before each message. Any value but None ignores a first piece
// that does not begin like one.
enum class PayloadPrefix : uint32_t {
    None = 0,
    Stripped = 1,  // seven bytes that end with the message's length
    Kept = 2,
};

class MessageJoiner {
public:
    // Takes one frame, and returns the size of the message that it completed in `room`, or 0. When that
    // message would not fit, it returns nothing and leaves the frame to be offered again.
    std::optional<size_t> Add(const DeviceFrame& frame, MutableByteView room,
                              PayloadPrefix prefix = PayloadPrefix::None);
    void Clear() { groups_.Clear(); }

private:
    PieceGroups groups_;
};

}  // namespace vyrdax
