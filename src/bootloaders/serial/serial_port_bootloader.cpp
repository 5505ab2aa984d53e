#include "bootloaders/serial/serial_port_bootloader.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace vyrdax {
namespace {

using Result = CSerialPortBootloader::Result;

constexpr uint8_t kAck = 0x55;
constexpr uint8_t kEnterPageMode = 0x0B;
constexpr uint8_t kEnterPacketMode = 0x0F;

// Page mode.
constexpr uint8_t kWritePageAt = 0x01;
constexpr uint8_t kReadPageAt = 0x02;
constexpr uint8_t kReadByte = 0x05;
constexpr uint8_t kWritePage = 0x07;
constexpr uint8_t kReadPage = 0x08;
constexpr size_t kFirstImagePage = 0x2000;

// Packet mode. A packet is `command << 5 | length`, the data, and the sum of all that.
constexpr uint8_t kIdentify = 2;
constexpr uint8_t kSelectUnit = 4;
constexpr uint8_t kRead = 5;
constexpr uint8_t kWrite = 6;
constexpr uint8_t kLastCommand = 7;
constexpr int kCommandShift = 5;
constexpr uint8_t kLengthMask = 0x1F;
constexpr size_t kMostData = 30;
constexpr std::array<uint8_t, 2> kIdentification = {10, 1};

constexpr Milliseconds kAnswerTimeout = 5s;
constexpr uint32_t kBitsPerByte = 10;

uint8_t Checksum(uint8_t header, ByteView data) {
    return static_cast<uint8_t>(std::accumulate(data.begin(), data.end(), uint32_t{header}));
}

bool IsBlank(ByteView bytes) {
    return std::ranges::all_of(bytes, [](uint8_t byte) { return byte == 0xFF; });
}

}  // namespace

Result CSerialPortBootloader::Connect(Mode mode, uint32_t port_number, uint32_t baud_rate) {
    mode_ = mode;
    baud_rate_ = baud_rate;
    unit_ = Unit::Block;
    SleepFor(10ms);
    if (!port_.Open(port_number)) return kOpenFailed;
    if (!port_.SetLineSettings(baud_rate, 8, os::Parity::None, os::StopBits::One)) return kConfigureFailed;
    if (!ResetController()) return kFailed;
    if (const Result greeting = WaitForAck(); greeting != kOk) return greeting;

    if (!port_.SetRtsControl(RtsControl::Handshake) || !port_.SetCtsFlowControl(true)) return kFailed;
    if (!port_.Write(BytesOf(mode == Mode::Page ? kEnterPageMode : kEnterPacketMode))) return kFailed;
    uint8_t unused = 0;
    return mode == Mode::Page ? ReadByte(unused) : Identify();
}

bool CSerialPortBootloader::ResetController() {
    if (!port_.SetDtrControl(DtrControl::Off) || !port_.SetRtsControl(RtsControl::Off)) return false;
    SleepFor(100ms);
    if (!port_.Drain()) return false;
    SleepFor(100ms);
    if (!port_.SetDtrControl(DtrControl::On)) return false;
    SleepFor(200ms);
    return true;
}

Result CSerialPortBootloader::Identify() {
    if (const Result result = Transact(kIdentify); result < kOk) return result;
    return ByteReader(reply_).Record<std::array<uint8_t, 2>>() == kIdentification ? kOk
                                                                                  : kWrongIdentification;
}

Result CSerialPortBootloader::WaitForAck() {
    uint8_t byte = 0;
    const Result result = Receive(MutableBytesOf(byte));
    return result == kOk && byte != kAck ? kFailed : result;
}

Result CSerialPortBootloader::Receive(MutableByteView buffer) {
    // A page may still be on its way out, or has yet to come in, which on a slow line takes seconds.
    const Milliseconds page_time(kPageSize * kBitsPerByte * 1000 / std::max(baud_rate_, 1u));
    if (!PollUntil(kAnswerTimeout + page_time, 1ms, [&] { return port_.HasBytes(buffer.size()); }))
        return kNoAnswer;
    return port_.Read(buffer) == buffer.size() ? kOk : kFailed;
}

Result CSerialPortBootloader::PageCommand(ByteView request, Milliseconds pause) {
    if (mode_ != Mode::Page) return kWrongMode;
    if (!port_.Write(request)) return kFailed;
    SleepFor(pause);
    return WaitForAck();
}

Result CSerialPortBootloader::PageQuery(ByteView request, MutableByteView answer) {
    Result result = PageCommand(request);
    if (result == kOk) result = Receive(answer);
    return result == kOk ? WaitForAck() : result;
}

Result CSerialPortBootloader::ReadPageBy(ByteView request, PageBuffer page) {
    if (mode_ != Mode::Page) return kWrongMode;
    return port_.Drain() ? PageQuery(request, page) : kFailed;
}

Result CSerialPortBootloader::WritePageAt(uint16_t address, Page page) {
    if (mode_ != Mode::Page) return kWrongMode;
    if (address % kBlockSize != 0) return kUnalignedAddress;
    return PageCommand(ByteWriter().U8(kWritePageAt).U16Le(address).Append(page).View(), 50ms);
}

Result CSerialPortBootloader::ReadPageAt(uint16_t address, PageBuffer page) {
    return ReadPageBy(ByteWriter().U8(kReadPageAt).U16Le(address).View(), page);
}

Result CSerialPortBootloader::WritePage(Page page) {
    return PageCommand(ByteWriter().U8(kWritePage).Append(page).View());
}

Result CSerialPortBootloader::ReadPage(PageBuffer page) {
    return ReadPageBy(BytesOf(kReadPage), page);
}

Result CSerialPortBootloader::ReadByte(uint8_t& value) {
    return PageQuery(BytesOf(kReadByte), MutableBytesOf(value));
}

Result CSerialPortBootloader::SendCommand3() {
    return PageCommand(Bytes{0x03});
}

Result CSerialPortBootloader::SendCommand4() {
    return PageCommand(Bytes{0x04});
}

Result CSerialPortBootloader::SendCommand6() {
    return PageCommand(Bytes{0x06}, 500ms);
}

Result CSerialPortBootloader::WriteImage(Image image) {
    if (mode_ != Mode::Page) return kWrongMode;
    for (size_t address = kFirstImagePage; address < kMemorySize; address += kPageSize) {
        const Page page = image.subspan(address).first<kPageSize>();
        if (IsBlank(page)) continue;
        if (const Result result = WritePageAt(static_cast<uint16_t>(address), page); result != kOk)
            return result;
    }
    return kOk;
}

Result CSerialPortBootloader::Transact(uint8_t command, ByteView data) {
    if (mode_ != Mode::Packet) return kWrongMode;
    if (command > kLastCommand || data.size() > kMostData) return kFailed;
    const auto header = static_cast<uint8_t>(command << kCommandShift | data.size());
    if (!port_.Write(ByteWriter().U8(header).Append(data).U8(Checksum(header, data)).View())) return kFailed;
    return ReadPacket();
}

Result CSerialPortBootloader::ReceivePacket(Bytes& data) {
    if (mode_ != Mode::Packet) return kWrongMode;
    if (!port_.HasBytes(1)) return 0;
    if (ReadPacket() == kFailed) return kFailed;
    data = reply_;
    return kOk;
}

Result CSerialPortBootloader::ReadPacket() {
    reply_.clear();
    uint8_t header = 0;
    if (Receive(MutableBytesOf(header)) != kOk) return kFailed;
    // An overlong packet is read too, or its data would pass for the next one.
    Bytes body((header & kLengthMask) + 1);
    if (Receive(body) != kOk) return kFailed;
    const ByteView data = ByteView(body).first(body.size() - 1);
    if (data.size() > kMostData || body.back() != Checksum(header, data)) return kFailed;
    reply_.assign(data.begin(), data.end());
    return header >> kCommandShift;
}

Result CSerialPortBootloader::Access(Unit unit, uint8_t command, uint16_t address, ByteView data) {
    if (unit_ != unit) {
        if (const Result result = Transact(kSelectUnit, BytesOf(unit)); result < kOk) return result;
        unit_ = unit;
    }
    return Transact(command, ByteWriter().U16Le(address).Append(data).View());
}

Result CSerialPortBootloader::ReadByteAt(uint16_t address, uint8_t& value) {
    const Result result = Access(Unit::Byte, kRead, address);
    if (result < kOk) return result;
    if (reply_.empty()) return kFailed;
    value = reply_.front();
    return result;
}

Result CSerialPortBootloader::ReadBlockAt(uint16_t address, Bytes& data) {
    const Result result = Access(Unit::Block, kRead, address);
    if (result >= kOk) data = reply_;
    return result;
}

Result CSerialPortBootloader::WriteByteAt(uint16_t address, uint8_t value) {
    return Access(Unit::Byte, kWrite, address, BytesOf(value));
}

Result CSerialPortBootloader::WriteBlockAt(uint16_t address, std::span<const uint8_t, kBlockSize> block) {
    return Access(Unit::Block, kWrite, address, block);
}

Result CSerialPortBootloader::WriteBytes256(std::span<const uint8_t, 256> bytes) {
    return WriteUnlessBlank(Unit::Byte, bytes);
}

Result CSerialPortBootloader::WriteMemory(Image image) {
    return WriteUnlessBlank(Unit::Block, image);
}

Result CSerialPortBootloader::WriteUnlessBlank(Unit unit, ByteView memory) {
    if (mode_ != Mode::Packet) return kWrongMode;
    const size_t size = unit == Unit::Block ? kBlockSize : 1;
    for (size_t address = 0; address < memory.size(); address += size) {
        const ByteView data = memory.subspan(address, size);
        if (IsBlank(data)) continue;
        const Result result = Access(unit, kWrite, static_cast<uint16_t>(address), data);
        if (result != kOk) return result;
    }
    return kOk;
}

}  // namespace vyrdax
