// The last error code of one device, kept apart for each calling thread.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vyrdax {

class CLastErrorMgr {
public:
    static constexpr size_t kSlotCount = 100;

    // False, and the code is dropped, when every slot holds an unread code of another thread.
    bool SetLastError(int32_t code);
    // Takes the calling thread's code out. A stored -1 means no code.
    std::optional<int32_t> GetLastError();

private:
    struct Slot {
        uint32_t thread_id = 0;  // 0 while the slot is free
        int32_t code = 0;
    };

    Slot* Find(uint32_t thread_id);

    std::mutex mutex_;
    std::array<Slot, kSlotCount> slots_;
};

}  // namespace vyrdax
