// A block of bytes shared by all processes that use the same name, with a mutex of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/ipc/named_mutex.h"
#include "platform/os/named_object.h"

namespace vyrdax {

// The block lives while any process has it open. One object is used by one thread at a time.
class SharedMemoryBlock {
public:
    static constexpr size_t kMaxNameLength = 249;

    // Opens the block, or makes it of zeros. Both are true at once when this object is already open,
    // and false when the block that exists is smaller than `size`. `ended` is asked while the block's
    // making waits for another process, and true ends the wait.
    bool Create(std::string_view name, size_t size, const std::function<bool()>& ended = {});
    bool Open(std::string_view name, size_t size);
    static bool Exists(std::string_view name);
    void Close();
    bool IsOpen() const { return memory_ != nullptr; }

    // For several steps in one piece. Locks do not nest: one Unlock ends them. False at once when this
    // process cannot try, and when `ended`, asked between tries, comes true.
    [[nodiscard]] bool Lock(Milliseconds timeout, const std::function<bool()>& ended = {});
    void Unlock();

    // Copy from the start of the block under its mutex. A read gives the count, at most the block's
    // size; a write that is too long fails.
    std::optional<size_t> Read(MutableByteView buffer, Milliseconds timeout);
    bool Write(ByteView bytes, Milliseconds timeout);

    // The same for a caller that holds Lock.
    std::optional<size_t> ReadLocked(MutableByteView buffer) const;
    bool WriteLocked(ByteView bytes);

private:
    bool Attach(std::unique_ptr<os::NamedObject> memory, std::string_view name, size_t size);

    std::unique_ptr<os::NamedObject> memory_;
    std::unique_ptr<NamedMutex> mutex_;
    size_t size_ = 0;
    bool locked_ = false;
};

}  // namespace vyrdax
