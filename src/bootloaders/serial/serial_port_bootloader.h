// The bootloader of a small controller on a COM port, which is reset through DTR and RTS. It has two modes:
// pages of 1024 bytes with one-byte commands and acknowledgements, or checksummed packets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/bytes.h"
#include "transports/serial/serial_port.h"

namespace vyrdax {

class CSerialPortBootloader {
public:
    enum class Mode : uint8_t { Packet, Page };

    // One of the values below. A packet exchange that worked gives the command field of its reply instead,
    // 0 to 7, where 0 is the controller's refusal.
    using Result = int32_t;
    static constexpr Result kOk = 1;
    static constexpr Result kFailed = -1;  // the port, an acknowledgement, or anything about a packet
    static constexpr Result kNoAnswer = -2;
    static constexpr Result kConfigureFailed = -3;
    static constexpr Result kWrongIdentification = -4;
    static constexpr Result kOpenFailed = -5;
    static constexpr Result kWrongMode = -9;
    static constexpr Result kUnalignedAddress = -10;

    static constexpr size_t kPageSize = 1024;
    static constexpr size_t kBlockSize = 8;
    static constexpr size_t kMemorySize = 0x10000;

    using Page = std::span<const uint8_t, kPageSize>;
    using PageBuffer = std::span<uint8_t, kPageSize>;
    using Image = std::span<const uint8_t, kMemorySize>;

    explicit CSerialPortBootloader(CPort& port) : port_(port) {}

    // Opens the port and resets the controller into the mode.
    Result Connect(Mode mode, uint32_t port_number, uint32_t baud_rate);
    Result WaitForAck();

    // Page mode.

    // The address is a multiple of 8.
    Result WritePageAt(uint16_t address, Page page);
    Result ReadPageAt(uint16_t address, PageBuffer page);
    Result WritePage(Page page);
    Result ReadPage(PageBuffer page);
    Result ReadByte(uint8_t& value);
    // What these three do is the controller's affair; it only acknowledges them.
    Result SendCommand3();
    Result SendCommand4();
    Result SendCommand6();
    // Writes the pages from 0x2000 on that are not all 0xFF.
    Result WriteImage(Image image);

    // Packet mode.

    // The command is 0 to 7, with up to 30 bytes of data.
    Result Transact(uint8_t command, ByteView data = {});
    ByteView ReplyData() const { return reply_; }
    // A packet that was not asked for; 0 at once when none has begun to arrive.
    Result ReceivePacket(Bytes& data);
    Result ReadByteAt(uint16_t address, uint8_t& value);
    Result ReadBlockAt(uint16_t address, Bytes& data);
    Result WriteByteAt(uint16_t address, uint8_t value);
    Result WriteBlockAt(uint16_t address, std::span<const uint8_t, kBlockSize> block);
    // These two leave out the bytes and the blocks that are all 0xFF.
    Result WriteBytes256(std::span<const uint8_t, 256> bytes);
    Result WriteMemory(Image image);

private:
    // The unit of the packet reads and writes, by the number that selects it.
    enum class Unit : uint8_t { Block = 1, Byte = 2 };

    bool ResetController();
    Result Identify();
    Result Receive(MutableByteView buffer);
    Result PageCommand(ByteView request, Milliseconds pause = {});
    Result PageQuery(ByteView request, MutableByteView answer);
    Result ReadPageBy(ByteView request, PageBuffer page);
    Result ReadPacket();
    Result Access(Unit unit, uint8_t command, uint16_t address, ByteView data = {});
    Result WriteUnlessBlank(Unit unit, ByteView memory);

    CPort& port_;
    std::optional<Mode> mode_;
    uint32_t baud_rate_ = 0;
    Unit unit_ = Unit::Block;
    Bytes reply_;
};

}  // namespace vyrdax
