// The arguments and results of IDaxBase that are more than one value and no record of the C interface.
#pragma once

#include <vyrdax/vyrdax.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/operations/operation_requests.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "settings/can_timing.h"

namespace vyrdax {

struct OpenRequest {
    ByteView network_timeouts;             // DAX_MAX_NETWORKS bytes, or none for the defaults
    uint32_t options = 0;                  // DAX_OPEN_* bits
    const DaxNodeOptions* node = nullptr;  // the host's pointer, which only a CAN node may follow
};

struct OpenPortRequest {
    uint32_t port = 0;
    uint32_t driver_type = 0;
    uint32_t option = 0;
    bool auto_update = false;
    ByteView network_timeouts;
};

struct ReadOut {
    bool link_up = false;  // records are handed out either way
    size_t count = 0;
    uint32_t error_count = 0;  // the codes in the error queue
};

enum class RxWait { LinkDown = -1, TimedOut = 0, Ready = 1 };

struct TxQueueLevel {
    uint32_t waiting = 0;  // bytes
    uint32_t capacity = 0;
};

// The caller's side of a request for an error's texts; see <vyrdax/errors.h>.
template <typename Char>
struct ErrorInfoBuffers {
    Char* short_text;
    Char* long_text;
    int32_t* short_length;
    int32_t* long_length;
    int32_t* severity;
    int32_t* restart_needed;
};

struct LibraryVersion {
    uint32_t most_significant = 0;
    uint32_t least_significant = 0;
};

using ChipVersionBytes = std::array<uint8_t, DAX_CHIP_VERSIONS_SIZE>;

}  // namespace vyrdax
