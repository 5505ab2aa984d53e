// The bytes that a bridge's reader thread has fetched and the transport's user has yet to take.
#pragma once

#include <mutex>

#include "platform/threads/event.h"
#include "transports/byte_ring_buffer.h"

namespace vyrdax {

// Any thread may call anything.
class ReceiveQueue {
public:
    // `has_data` is set when bytes arrive and when a read leaves some behind.
    ReceiveQueue(size_t size, size_t maximum_size, OEvent& has_data)
        : ring_(size, maximum_size), has_data_(has_data) {}

    // The reader asks for no more than FreeSpace, so nothing is ever dropped here.
    void Append(ByteView bytes) {
        const std::lock_guard lock(mutex_);
        if (!bytes.empty() && ring_.Write(bytes)) has_data_.Set();
    }

    size_t Take(MutableByteView buffer) {
        const std::lock_guard lock(mutex_);
        const size_t count = ring_.ReadSome(buffer);
        if (!ring_.Empty()) has_data_.Set();
        return count;
    }

    void Clear() {
        const std::lock_guard lock(mutex_);
        ring_.Clear();
    }

    size_t Count() const {
        const std::lock_guard lock(mutex_);
        return ring_.Count();
    }

    size_t FreeSpace() const {
        const std::lock_guard lock(mutex_);
        return ring_.FreeSpace();
    }

private:
    mutable std::mutex mutex_;
    ByteRingBuffer ring_;
    OEvent& has_data_;
};

}  // namespace vyrdax
