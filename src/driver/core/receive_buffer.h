// The received records that wait for the host, and the long payloads that they point to.
// Records come in and go out by the batch, each under one lock; once warm, nothing is allocated.
#pragma once

#include <vyrdax/message.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

#include "platform/bytes.h"
#include "platform/clock.h"

namespace vyrdax {

// Keeps payloads where they are until it is cleared. Each reader of a receive buffer owns one for the
// payloads of its last read-out, which no other reader's read-out can then reach.
class PayloadArena {
public:
    uint8_t* Keep(ByteView payload);
    void Clear();

private:
    std::vector<Bytes> blocks_;  // each is filled up to its capacity at most, so it never moves
    size_t current_ = 0;
};

class ReceiveBuffer {
public:
    static constexpr size_t kCapacity = 19'999;

    // Copies the records and their payloads. False when some had to be dropped for want of room.
    bool Append(std::span<const DaxMessage> messages);
    // Replaces the contents of `out` and `payloads`, by exchanging storage: the records point into
    // `payloads`, whose former contents come back here for reuse. A reader passes its own pair each time.
    void ReadOut(std::vector<DaxMessage>& out, PayloadArena& payloads);
    // Drops what is waiting. What was read out stays valid.
    void Clear();
    // While disabled, records are dropped without complaint.
    void SetEnabled(bool enabled);

    struct Counts {
        uint32_t received = 0;  // kept
        uint32_t dropped = 0;   // for want of room
    };
    Counts GetCounts() const;
    void ResetCounts();

    // True as soon as records are waiting; false after `timeout`, or once nothing more can come.
    bool Wait(Milliseconds timeout);
    void SetStopped(bool stopped);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Counts counts_;
    std::vector<DaxMessage> waiting_;
    PayloadArena waiting_payloads_;
    bool enabled_ = true;
    bool stopped_ = true;
};

}  // namespace vyrdax
