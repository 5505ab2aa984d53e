// Reads a device's load frames through the library and checks their numbers: the first eight data bytes
// of each count up from where the device's load stood.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/host_library.h"

namespace vyrdax::bench {

class NumberedReader {
public:
    NumberedReader(HostLibrary& library, DaxHandle handle, uint64_t first_number);

    // Takes out what has arrived, waiting up to `timeout_ms` for something. False once the link is lost.
    bool Take(uint32_t timeout_ms);

    // The number that the next frame should have.
    uint64_t Next() const { return next_; }
    // Frames that were skipped, repeated or came out of order.
    uint64_t Faults() const { return faults_; }
    uint64_t Taken() const { return taken_; }

private:
    HostLibrary& library_;
    DaxHandle handle_;
    std::vector<DaxMessage> records_;
    uint64_t next_;
    uint64_t faults_ = 0;
    uint64_t taken_ = 0;
};

}  // namespace vyrdax::bench
