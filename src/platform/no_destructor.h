// A process-wide object that is never destroyed, so that it still works while the library shuts down:
//     static NoDestructor<Table> table;
// Whatever it holds on the heap when the library is unloaded is lost, so empty it by then.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace vyrdax {

template <typename T>
class NoDestructor {
public:
    template <typename... Arguments>
    explicit NoDestructor(Arguments&&... arguments) {
        new (storage_) T(std::forward<Arguments>(arguments)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& operator*() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    T* operator->() { return &**this; }

    // Makes a fresh object in the place of the old one, which is neither destroyed nor touched: for a forked
    // child, whose copy of the old one may be in the middle of a change by a thread that it does not have.
    // What the old one holds is kept for good, and stays reachable for a leak checker through a copy of it.
    template <typename... Arguments>
    void Renew(Arguments&&... arguments) {
        alignas(T) static std::byte abandoned[sizeof(T)];
        std::memcpy(abandoned, storage_, sizeof(T));
        new (storage_) T(std::forward<Arguments>(arguments)...);
    }

private:
    alignas(T) std::byte storage_[sizeof(T)];
};

}  // namespace vyrdax
