// The arguments and results of device operations that are more than one value and no record of the C
// interface.
#pragma once

#include <vyrdax/message.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace vyrdax {

struct Iso15765Status {
    uint32_t transmit = 0;
    uint32_t receive = 0;
};

// Reception switched on, with the host's two records; one that the host did not give is missing.
struct Iso15765RxParameters {
    std::optional<DaxMessage> filter;
    std::optional<DaxMessage> flow_control;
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
