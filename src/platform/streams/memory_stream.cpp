#include "platform/streams/memory_stream.h"

#include <utility>

namespace vyrdax {

bool MemoryFileStream::Open() {
    return !std::exchange(open_, true);
}

void MemoryFileStream::Close() {
    open_ = false;
    data_.clear();
    position_ = 0;
}

bool MemoryFileStream::Read(MutableByteView buffer) {
    position_ += CopyBytes(ByteView(data_).subspan(position_), buffer);
    return open_;
}

bool MemoryFileStream::Write(ByteView bytes) {
    if (!open_) return false;
    if (bytes.size() > Available()) data_.resize(position_ + bytes.size());
    position_ += CopyBytes(bytes, MutableByteView(data_).subspan(position_));
    return true;
}

bool MemoryFileStream::Seek(int64_t offset, SeekOrigin origin) {
    const uint64_t target = SeekTarget(offset, origin, position_, data_.size());
    if (!open_ || target > data_.size()) return false;
    position_ = target;
    return true;
}

}  // namespace vyrdax
