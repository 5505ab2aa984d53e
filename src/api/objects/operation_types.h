// The arguments and results of IDaxBase that are more than one value and no record of the C interface.
#pragma once

#include <vyrdax/vyrdax.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

struct Iso15765Status {
    uint32_t transmit = 0;
    uint32_t receive = 0;
};

struct Iso15765RxParameters {
    DaxMessage filter{};
    DaxMessage flow_control{};
    Milliseconds timeout{};
    uint32_t block_size = 0;
    uint32_t separation_time = 0;
};

struct DhcpServerRequest {
    std::string_view server_address;
    std::string_view netmask;
    std::string_view gateway;
    std::string_view first_address;
    std::string_view last_address;
    bool replace = false;
    std::chrono::seconds lease{};
};

struct MiscIoRequest {
    uint32_t lines = 0;
    uint32_t outputs = 0;
    uint32_t levels = 0;
    uint32_t pull_ups = 0;
    uint32_t pull_downs = 0;
    uint32_t reported = 0;
};

struct BitSmashRequest {
    uint16_t network_id = 0;
    uint16_t first_bit = 0;
    uint16_t bit_count = 0;
    uint16_t level = 0;
    uint16_t frame_count = 0;
    uint32_t id = 0;
    uint32_t id_mask = 0;
};

struct UartWritten {
    size_t count = 0;
    uint8_t status = 0;
};

// One component of the firmware's generic interface.
struct GenericApiTarget {
    uint8_t api = 0;
    uint8_t instance = 0;
};

struct GenericApiData {
    uint8_t command = 0;
    size_t size = 0;
};

struct GenericApiStatus {
    uint8_t command = 0;
    uint8_t status = 0;
    bool finished = false;
};

struct ExtendedValueKey {
    uint16_t kind = 0;
    uint16_t index = 0;
};

}  // namespace vyrdax
