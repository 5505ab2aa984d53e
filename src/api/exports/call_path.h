// The one path of every export: the exception barrier, the lookup of the handle, the life of its object and
// the failure value.
#pragma once

#include <exception>
#include <optional>
#include <utility>

#include "api/exports/host_buffers.h"
#include "api/handle_registry.h"

namespace vyrdax {

// The result of `body`, or `failure` when it throws.
template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) {
    try {
        return static_cast<Result>(body());
    } catch (...) {
        // The unwinding of a thread that the host has cancelled is no C++ exception, and must go on.
        if (!std::current_exception()) throw;
        return failure;
    }
}

template <typename Body>
void Guarded(Body&& body) {
    Guarded(false, [&] {
        body();
        return true;
    });
}

// The result of `body` for the handle's object, or `failure` when there is none.
template <typename Result, typename Body>
Result WithDevice(DaxHandle handle, Result failure, Body&& body) {
    return Guarded(failure, [&] {
        const auto device = FindDaxObject(handle);
        return device ? static_cast<Result>(body(*device)) : failure;
    });
}

// Calls one operation and returns its result.
template <typename Operation, typename... Arguments>
int Forward(DaxHandle handle, Operation operation, Arguments&&... arguments) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        return (device.*operation)(std::forward<Arguments>(arguments)...);
    });
}

// Calls one operation that may yield a value, and stores that through `out`.
template <typename Out, typename Operation, typename... Arguments>
int Fetch(DaxHandle handle, Out* out, Operation operation, Arguments&&... arguments) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        return out && Store((device.*operation)(std::forward<Arguments>(arguments)...), *out);
    });
}

// The same, but stores zero when it yields none.
template <typename Out, typename Operation, typename... Arguments>
int FetchOrZero(DaxHandle handle, Out* out, Operation operation, Arguments&&... arguments) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        if (!out) return false;
        *out = 0;
        return Store((device.*operation)(std::forward<Arguments>(arguments)...), *out);
    });
}

// Calls one operation that may yield a list, and stores that in an array of a known capacity.
template <typename Item, typename Operation>
int FetchList(DaxHandle handle, Item* items, size_t capacity, int32_t* count, Operation operation) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        if (!items || !count) return false;
        const auto list = (device.*operation)();
        if (list) *count = static_cast<int32_t>(CopyItems(*list, std::span(items, capacity)));
        return list.has_value();
    });
}

}  // namespace vyrdax
