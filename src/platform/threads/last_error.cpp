#include "platform/threads/last_error.h"

#include <algorithm>
#include <utility>

#include "platform/os/system.h"

namespace vyrdax {

bool CLastErrorMgr::SetLastError(int32_t code) {
    const uint32_t thread_id = os::CurrentThreadId();
    const std::lock_guard lock(mutex_);
    Slot* slot = Find(thread_id);
    if (!slot) slot = Find(0);
    if (!slot) return false;
    *slot = {thread_id, code};
    return true;
}

std::optional<int32_t> CLastErrorMgr::GetLastError() {
    const uint32_t thread_id = os::CurrentThreadId();
    const std::lock_guard lock(mutex_);
    Slot* const slot = Find(thread_id);
    const int32_t code = slot ? std::exchange(*slot, {}).code : -1;
    if (code == -1) return std::nullopt;
    return code;
}

CLastErrorMgr::Slot* CLastErrorMgr::Find(uint32_t thread_id) {
    const auto found = std::find_if(slots_.begin(), slots_.end(),
                                    [&](const Slot& slot) { return slot.thread_id == thread_id; });
    return found == slots_.end() ? nullptr : &*found;
}

}  // namespace vyrdax
