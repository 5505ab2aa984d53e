// Finds the long responses in what a device sends during an image transfer.
#pragma once

#include <optional>

#include "messages/wire/frame.h"
#include "platform/bytes.h"

namespace vyrdax {

// Unlike the driver's splitter it asks nothing of a response's payload.
class ResponseStream {
public:
    static constexpr size_t kMaxPayload = 2066;

    void Feed(ByteView bytes) { pending_.insert(pending_.end(), bytes.begin(), bytes.end()); }
    void Clear() { pending_.clear(); }

    // The payload of the next whole response of this kind, cut to kMaxPayload. Stray bytes are skipped, and
    // so are responses of other kinds, such as the bus traffic that another client of the device may have
    // left on.
    std::optional<Bytes> ExtractFrame(ResponseKind kind);

private:
    Bytes pending_;
};

}  // namespace vyrdax
