// The data of the commands and answers that have fields, each with the encoder and the decoder of its bytes.
// A decoder gives nothing for data that is too short, and ignores bytes after the last field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/chips.h"
#include "messages/wire/commands.h"
#include "messages/wire/frame_splitter.h"
#include "platform/bytes.h"

namespace vyrdax {

// The answer to Command::StatusBlock.
struct StatusBlock {
    // The status word of a device that cannot carry traffic in its present state.
    static constexpr uint32_t kTrafficBlocked = 16;

    uint32_t serial_number = 0;
    uint32_t status_word = 0;
    bool script_running = false;
    bool t1s_symbol_traffic = false;  // the settings ask for symbol traffic on a 10BASE-T1S network
    std::string pcb_serial;           // at most 16 characters
    std::array<uint8_t, 6> main_mac{};
    MajorMinor firmware;

    Bytes Encode() const;
    static std::optional<StatusBlock> Decode(ByteView data);
};

// The answer to Command::HardwareVersion.
struct HardwareVersionInfo {
    MajorMinor board;
    MajorMinor bootloader;
    uint8_t device_id = 0;

    Bytes Encode() const;
    static std::optional<HardwareVersionInfo> Decode(ByteView data);
};

// The answer to Command::SlaveVersions: the versions of up to three further processors.
struct SlaveVersions {
    std::array<std::optional<MajorMinor>, 3> chips;

    Bytes Encode() const;
    static std::optional<SlaveVersions> Decode(ByteView data);
};

// A record of the answer to Command::ModuleVersions: slot A, the main board, slot B.
struct ModuleVersion {
    static constexpr size_t kSize = 36;

    uint8_t chip_id = 0;  // the board id; 0 for an empty slot
    MajorMinor version;
    std::optional<MajorMinor> second_version;

    // The driver hands the bytes to the model as they stand.
    Bytes Encode() const;
};

// An entry of the answer to ExtendedCommand::ComponentVersions.
struct ComponentVersion {
    bool present = true;
    uint8_t model_value = 0;  // a firmware variant or a count of controllers, for the chips that have one
    uint32_t chip_id = 0;
    uint32_t version = 0xFFFF;  // major << 8 | minor; 0xFFFF when not known
};

inline constexpr size_t kMaxComponentVersions = 16;

Bytes EncodeComponentVersions(std::span<const ComponentVersion> components);
// The entries as they stand: the models read more of them than the fields above.
std::optional<std::vector<ChipVersionEntry>> DecodeComponentVersions(ByteView data);

// An entry of the answer to ExtendedCommand::MacAddresses.
struct NetworkMacAddress {
    uint16_t network_id = 0;
    std::array<uint8_t, 6> address{};
};

Bytes EncodeMacAddresses(std::span<const NetworkMacAddress> addresses);
std::optional<std::vector<NetworkMacAddress>> DecodeMacAddresses(ByteView data);

// The data of Command::Traffic and, with a network, of Command::NetworkTraffic.
struct TrafficSwitch {
    bool on = false;
    std::optional<uint16_t> network_id;

    Command Code() const { return network_id ? Command::NetworkTraffic : Command::Traffic; }
    Bytes Encode() const;
    static std::optional<TrafficSwitch> Decode(const Frame& frame);
};

DeviceCommandFrame KeepAliveFrame();

// The data of Command::WriteSettings. The device applies the block when its last piece has come.
struct SettingsPiece {
    static constexpr size_t kMaxBytes = 512;

    bool acknowledge = true;
    uint16_t total = 0;
    uint16_t offset = 0;
    ByteView bytes;

    Bytes Encode() const;
    // Nothing also for a piece that does not lie within `total`.
    static std::optional<SettingsPiece> Decode(ByteView data);
};

// What a Command::Refusal or an ExtendedCommand::Result says about which command.
struct Verdict {
    Frame::Kind kind = Frame::Kind::Command;
    uint16_t code = 0;
    CommandStatus status = CommandStatus::Failed;

    // Nothing for every other frame.
    static std::optional<Verdict> Decode(const Frame& frame);
};

}  // namespace vyrdax
