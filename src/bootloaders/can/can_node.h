// What the CAN node downloader knows of a node, and how its operations end.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/device_types.h"
#include "catalogue/errors.h"

namespace vyrdax {

// Every operation of the downloader ends with one of these. 0 to 10 reach the host as the last error
// 262 + status; 16 and up stay inside the library.
enum class CanNodeStatus : uint32_t {
    Success = 0,
    NotInitialised = 1,  // no device set
    NoPipe = 2,          // the device's network could not be reached
    BlockRejected = 3,   // the node answered 7F to a block
    NoToolSelected = 4,  // not produced
    WrongNodeType = 5,   // nothing selected, or a node that takes no script
    CannotOpen = 6,      // the device could not be opened or did not authenticate
    NoFlowControl = 7,   // the node did not take a block
    Unspecific = 8,      // no answer to a block, or nothing to send
    NoScriptData = 9,
    EmptyScript = 10,
    SendFailed = 16,
    NoReply = 17,
    EmptyReply = 18,
    WrongReply = 19,
    ChannelNotOpened = 20,
    NodeTypeMismatch = 32,  // a settings operation for another type of node
};

constexpr Error ErrorOfStatus(CanNodeStatus status) {
    return Error{static_cast<int32_t>(static_cast<uint32_t>(Error::CanDownloadSucceeded) +
                                      static_cast<uint32_t>(status))};
}

inline constexpr uint32_t kNoCanNode = 0xFFFFFFFF;
// The first byte of a node's announce, the answer to the query that every node hears.
inline constexpr uint8_t kAnnounceMarker = 0x07;

// The requests of a node's services. A positive reply starts with the request's code + kPositiveReply.
namespace node_service {
inline constexpr uint8_t kReadSettings = 0xE0;
inline constexpr uint8_t kWriteSettings = 0xE2;
inline constexpr uint8_t kAskValue = 0xE3;  // then 1 for the serial number, 0 for parameter 0
inline constexpr uint8_t kUnlockChallenge = 0xE4;
inline constexpr uint8_t kUnlockAnswer = 0xE5;
inline constexpr uint8_t kCommand = 0xE6;
inline constexpr uint8_t kPositiveReply = 0x10;
}  // namespace node_service

struct CanNodeRecord {
    uint32_t can_id = kNoCanNode;  // the identifier it announces with, and receives on
    uint32_t serial = kNoCanNode;  // its own, or can_id + serial_base
    uint32_t serial_base = 0;      // the first serial of its type's block; 0 for an unknown type
    std::string text;              // product name, serial, versions and modes
    uint32_t application_major = kNoCanNode;
    uint32_t application_minor = kNoCanNode;
    bool bootloader_mode = false;
    bool script_running = false;
    bool known_type = false;
    uint32_t node_type = kNoCanNode;  // 11, 12 or 0
    uint8_t chip_id = 0;              // the frame id of its bootloader
    uint32_t parameter0 = 0;

    bool IsSelected() const { return can_id != kNoCanNode; }
    bool HasApplication() const { return application_major != 0xFF || application_minor != 0xFF; }
};

// The types that take firmware and scripts.
constexpr bool IsScriptableNodeType(uint32_t type) {
    return type == static_cast<uint32_t>(DeviceType::ZebIO2Tessel) ||
           type == static_cast<uint32_t>(DeviceType::DaxECU12);
}

}  // namespace vyrdax
