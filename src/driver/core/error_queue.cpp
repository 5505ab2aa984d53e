#include "driver/core/error_queue.h"

#include <utility>

namespace vyrdax {

void ErrorQueue::Add(Error code) {
    const std::lock_guard lock(mutex_);
    if (!codes_.empty() && codes_.back() == code) return;
    if (codes_.size() < kCapacity) {
        codes_.push_back(code);
    } else {
        overflowed_ = true;
    }
}

size_t ErrorQueue::Count() const {
    const std::lock_guard lock(mutex_);
    return codes_.size();
}

std::vector<Error> ErrorQueue::TakeAll() {
    const std::lock_guard lock(mutex_);
    std::vector<Error> taken = codes_;
    codes_.clear();
    if (std::exchange(overflowed_, false)) codes_.push_back(Error::ErrorBufferOverflow);
    return taken;
}

}  // namespace vyrdax
