#include "platform/ipc/shared_memory_block.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vyrdax {

bool SharedMemoryBlock::Create(std::string_view name, size_t size, const std::function<bool()>& ended) {
    return IsOpen() || Attach(os::NamedObject::Create(name, Bytes(size), ended), name, size);
}

bool SharedMemoryBlock::Open(std::string_view name, size_t size) {
    return IsOpen() || Attach(os::NamedObject::Open(name), name, size);
}

bool SharedMemoryBlock::Attach(std::unique_ptr<os::NamedObject> memory, std::string_view name, size_t size) {
    if (!memory || memory->Size() < size || name.size() > kMaxNameLength) return false;
    mutex_ = NamedMutex::Create("Global\\mutex" + std::string(name));
    if (!mutex_) return false;
    memory_ = std::move(memory);
    size_ = size;
    return true;
}

bool SharedMemoryBlock::Exists(std::string_view name) {
    return os::NamedObject::Exists(name);
}

void SharedMemoryBlock::Close() {
    *this = SharedMemoryBlock();
}

bool SharedMemoryBlock::Lock(Milliseconds timeout, const std::function<bool()>& ended) {
    if (!locked_) locked_ = IsOpen() && mutex_->Lock(timeout, ended);
    return locked_;
}

void SharedMemoryBlock::Unlock() {
    if (std::exchange(locked_, false)) mutex_->Unlock();
}

std::optional<size_t> SharedMemoryBlock::Read(MutableByteView buffer, Milliseconds timeout) {
    if (!IsOpen() || !mutex_->Lock(timeout)) return std::nullopt;
    const auto count = ReadLocked(buffer);
    mutex_->Unlock();
    return count;
}

bool SharedMemoryBlock::Write(ByteView bytes, Milliseconds timeout) {
    if (!IsOpen() || bytes.size() > size_ || !mutex_->Lock(timeout)) return false;
    const bool written = WriteLocked(bytes);
    mutex_->Unlock();
    return written;
}

std::optional<size_t> SharedMemoryBlock::ReadLocked(MutableByteView buffer) const {
    const size_t count = std::min(buffer.size(), size_);
    if (!IsOpen() || !memory_->Read(buffer.first(count))) return std::nullopt;
    return count;
}

bool SharedMemoryBlock::WriteLocked(ByteView bytes) {
    return IsOpen() && bytes.size() <= size_ && memory_->Write(bytes);
}

}  // namespace vyrdax
