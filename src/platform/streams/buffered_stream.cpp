#include "platform/streams/buffered_stream.h"

#include <utility>

namespace vyrdax {

bool BufferedInputStream::Open() {
    if (!wrapped_ || !wrapped_->Open()) return false;
    DropBuffer();
    return true;
}

void BufferedInputStream::Close() {
    if (wrapped_) std::exchange(wrapped_, nullptr)->Close();
}

bool BufferedInputStream::Read(MutableByteView buffer) {
    if (!wrapped_) return false;
    for (;;) {
        const size_t copied = CopyBytes(Unread(), buffer);
        position_ += copied;
        buffer = buffer.subspan(copied);
        if (buffer.empty()) return true;

        // Whole multiples of the capacity go straight to the caller.
        if (buffer.size() > capacity_ && wrapped_->Available() > capacity_) {
            DropBuffer();
            const size_t direct = buffer.size() - buffer.size() % capacity_;
            if (!wrapped_->Read(buffer.first(direct))) return false;
            buffer = buffer.subspan(direct);
        }
        if (!FillBuffer() && Unread().empty()) return buffer.empty();
    }
}

bool BufferedInputStream::Seek(int64_t offset, SeekOrigin origin) {
    if (!wrapped_) return false;
    const uint64_t current = Tell();
    const uint64_t target = SeekTarget(offset, origin, current, current + Available());
    if (target == current) return true;

    const uint64_t buffer_start = current - position_;
    if (target >= buffer_start && target - buffer_start < buffer_.size()) {
        position_ = target - buffer_start;
        return true;
    }
    if (!wrapped_->Seek(static_cast<int64_t>(target), SeekOrigin::Start)) return false;
    DropBuffer();
    return true;
}

bool BufferedInputStream::FillBuffer() {
    const size_t count = wrapped_ ? std::min<uint64_t>(capacity_, wrapped_->Available()) : 0;
    if (count == 0) return false;
    const uint64_t start = wrapped_->Tell();
    position_ = 0;
    buffer_.resize(count);
    const bool complete = wrapped_->Read(buffer_);
    // Keep what did arrive: the wrapped stream has moved past it.
    buffer_.resize(wrapped_->Tell() - start);
    return complete;
}

// What is buffered stays in force; the new size counts from the next refill.
void BufferedInputStream::SetBufferSize(size_t bytes) {
    if (bytes != 0) capacity_ = bytes;
}

void BufferedInputStream::DropBuffer() {
    buffer_.clear();
    position_ = 0;
}

}  // namespace vyrdax
