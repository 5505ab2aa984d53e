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
    SetActiveSerialNumber = 0x101,
    FeatureList = 0x102,

    // The script engine.
    ScriptLoad = 0x110,
    ScriptClear = 0x111,
    ScriptStart = 0x112,
    ScriptStop = 0x113,
    ScriptStatus = 0x114,
    FunctionBlockStart = 0x115,
    FunctionBlockStop = 0x116,
    FunctionBlockStatus = 0x117,
    AppSignalRead = 0x118,
    AppSignalWrite = 0x119,
    ScriptRxFilter = 0x11A,
    ScriptUsbFilter = 0x11B,

    // ISO 15765-2 on the device.
    Iso15765Networks = 0x120,
    Iso15765TxScript = 0x121,
    Iso15765Transmit = 0x122,
    Iso15765RxWrite = 0x123,
    Iso15765RxRead = 0x124,
    Iso15765FlowControlClear = 0x125,
    Iso15765RxParameters = 0x126,
    Iso15765Status = 0x127,

    // Clock and storage.
    RtcRead = 0x130,
    RtcWrite = 0x131,
    SectorRead = 0x132,
    SectorWrite = 0x133,
    DiskRange = 0x134,

    // Ethernet.
    PhyAccess = 0x140,
    GptpStatus = 0x141,
    MacsecConfig = 0x142,
    DoipLine = 0x143,
    PhyVersion = 0x144,
    PhyFlash = 0x145,
    OtteryRead = 0x146,
    OtteryWrite = 0x147,

    // The rest of the hardware.
    Sleep = 0x150,
    BackupPower = 0x151,
    BusVoltageMonitor = 0x152,
    BusVoltage = 0x153,
    MiscIo = 0x154,
    Led = 0x155,
    SpiKeySet = 0x156,
    SpiKeyCheck = 0x157,
    SpiKeyClear = 0x158,
    BitSmash = 0x159,
    A2bChartSize = 0x15A,
    A2bChartRead = 0x15B,
    WbmsLock = 0x15C,
    WbmsReset = 0x15D,
    UartWrite = 0x15E,
    UartRead = 0x15F,
    UartBaudRate = 0x160,
    UartSetBaudRate = 0x161,

    // The firmware's own interfaces.
    GenericSend = 0x170,
    GenericRead = 0x171,
    GenericStatus = 0x172,
    TextSend = 0x173,
    TextRead = 0x174,
    LogRead = 0x175,
    ExtendedValueWrite = 0x176,
    ExtendedValueRead = 0x177,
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
