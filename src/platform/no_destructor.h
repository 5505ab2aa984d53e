// A process-wide object that is never destroyed, so that it still works while the library shuts down:
//     static NoDestructor<Table> table;
// Whatever it holds on the heap when the library is unloaded is lost, so empty it by then.
#pragma once

#include <cstddef>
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

private:
    alignas(T) std::byte storage_[sizeof(T)];
};

}  // namespace vyrdax
