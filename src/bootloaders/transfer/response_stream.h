// Finds the long responses in what a device sends during an image transfer.
#pragma once

#include <optional>

#include "platform/bytes.h"

namespace vyrdax {

// Unlike the driver's splitter it takes a response of any kind and asks nothing of its payload.
class ResponseStream {
public:
    static constexpr size_t kMaxPayload = 2066;

    void Feed(ByteView bytes) { pending_.insert(pending_.end(), bytes.begin(), bytes.end()); }
    void Clear() { pending_.clear(); }

    // The payload of the next whole response, cut to kMaxPayload. Stray bytes are skipped, and so is bus
    // traffic, which another client of the device may have left on.
    std::optional<Bytes> ExtractFrame();

private:
    Bytes pending_;
};

}  // namespace vyrdax
