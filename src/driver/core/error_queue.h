// The errors of one device that wait for the host to fetch them. Any thread may use it.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "catalogue/errors.h"

namespace vyrdax {

class ErrorQueue {
public:
    static constexpr size_t kCapacity = 500;

    ErrorQueue() { codes_.reserve(kCapacity); }

    // A code equal to the last one queued is not queued again.
    void Add(Error code);
    size_t Count() const;
    // Oldest first. If codes had to be dropped, Error::ErrorBufferOverflow then opens the queue anew.
    std::vector<Error> TakeAll();

private:
    mutable std::mutex mutex_;
    std::vector<Error> codes_;
    bool overflowed_ = false;
};

}  // namespace vyrdax
