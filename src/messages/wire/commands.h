// The numbers of the device protocol. docs/wire-protocol.md gives the data of each and its answer.
#pragma once

#include <cstdint>

namespace vyrdax {

// An answer carries the number of its command.
enum class Command : uint8_t {
    // Fixed by the devices.
    Shutdown = 0x07,
    PassThrough = 0x83,
    Traffic = 0x87,
    NetworkTraffic = 0x88,
    KeepAlive = 0x89,
    EnterBootloader = 0xA0,
    Identity = 0xA1,
    Challenge = 0xA2,
    SlaveVersions = 0xA9,
    Time = 0xB8,
    DeviceStatus = 0xBC,
    ReadSettingsExtended = 0xC7,
    HostVersion = 0xC8,
    ModuleVersions = 0xDE,
    Imei = 0xE3,
    Extended = 0xF0,

    // Defined by this library: 0x10 to 0x7F.
    Transmit = 0x10,
    TransmitUnchecked = 0x11,
    StatusBlock = 0x12,
    HardwareVersion = 0x13,
    NetworkEnables = 0x14,
    NetworkTimeouts = 0x15,
    ReadSettings = 0x18,
    WriteSettings = 0x19,
    StoreSettings = 0x1A,
    LoadDefaultSettings = 0x1B,

    // Defined by this library and sent only by a device.
    Heartbeat = 0xFD,
    ErrorReport = 0xFE,
    Refusal = 0xFF,
};

// The sub-commands of Command::Extended.
enum class ExtendedCommand : uint16_t {
    // Fixed by the devices.
    Result = 0x00,  // only from a device: the outcome of another sub-command
    DiskDetails = 0x10,
    DiskFormat = 0x11,
    DiskFormatCancel = 0x12,
    DiskFormatProgress = 0x13,
    StartDhcpServer = 0x16,
    StopDhcpServer = 0x17,
    ImageTransfer = 0x1B,
    Restart = 0x1C,  // without data it ends an image transfer; with one byte it sets the safe-boot mode
    MacAddresses = 0x40,

    // Defined by this library: from 0x100.
    ComponentVersions = 0x100,
};

// How a device judged a command. A value that is not listed is a failure too.
enum class CommandStatus : uint32_t {
    Done = 0,
    Failed = 1,
    Unsupported = 2,
    InvalidData = 3,
    WrongFirmware = 4,
    Busy = 0xFFFFFFFC,  // still working: another answer follows
};

// The data byte of Command::NetworkEnables.
enum class NetworkEnableMode : uint8_t { HostLeaving = 4, HostPresent = 16 };

}  // namespace vyrdax
