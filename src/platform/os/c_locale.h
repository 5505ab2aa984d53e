// Keeps the host program's locale out of the C runtime's number conversions.
#pragma once

namespace vyrdax::os {

// Puts the calling thread, and no other, into the "C" locale while it lives.
class ScopedCLocale {
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    void* locale_;
    void* previous_ = nullptr;
};

}  // namespace vyrdax::os
