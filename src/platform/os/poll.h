// Waiting for several descriptors at once, in a way that another thread can cut short.
#pragma once

#include <span>

#include "platform/clock.h"
#include "platform/os/file_descriptor.h"

namespace vyrdax::os {

// A Wake that no poll has seen yet ends the next one.
class Waker {
public:
    Waker();

    void Wake() const;
    // Waits for a Wake alone; false when the time ran out.
    bool Wait(Milliseconds timeout) const;

    const FileDescriptor& Descriptor() const { return event_; }
    void Reset() const;

private:
    FileDescriptor event_;
};

struct PollEntry {
    const FileDescriptor* descriptor;
    bool want_read = true;
    bool want_write = false;
    // An error or a hang-up sets both, wanted or not, so that the next transfer reports it.
    bool readable = false;
    bool writable = false;
};

// Returns when an entry is ready, the waker is woken or the time is up; false when the wait itself failed.
// Signals do not cut the wait short; kForever has no limit.
bool Poll(std::span<PollEntry> entries, Milliseconds timeout, const Waker* waker = nullptr);

}  // namespace vyrdax::os
