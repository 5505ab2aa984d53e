// A mutex shared by all threads of all processes that use the same name.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/clock.h"

namespace vyrdax {

// The owning thread may lock again, through this object or another. A process that ends gives it up.
class NamedMutex {
public:
    // Null on failure.
    static std::unique_ptr<NamedMutex> Create(std::string_view name);
    static bool Exists(std::string_view name);

    // Gives up the holds that were taken through this object, and no others.
    ~NamedMutex();

    // False at once when this process cannot try, as when it is out of descriptors, and when `ended`,
    // asked between tries, comes true.
    [[nodiscard]] bool Lock(Milliseconds timeout, const std::function<bool()>& ended = {});
    void Unlock();

private:
    struct State;
    struct Table;

    explicit NamedMutex(std::shared_ptr<State> state);
    bool TryLock(bool& blind);

    std::shared_ptr<State> state_;
    int holds_ = 0;  // guarded by the state's mutex
};

}  // namespace vyrdax
