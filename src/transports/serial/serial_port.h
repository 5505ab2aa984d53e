// Plain, synchronous use of a COM port, apart from the device transports. A write waits until the port has
// taken everything; a read takes only what is queued. One thread at a time uses a port.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/com_ports.h"

namespace vyrdax {

// The system has no flow control by DTR: under Handshake the line says "ready" all the time.
enum class DtrControl : uint8_t { Off, On, Handshake };
// Under Toggle the line is raised only while bytes are being sent.
enum class RtsControl : uint8_t { Off, On, Handshake, Toggle };

// All but Open fail on a closed port.
class CPort {
public:
    virtual ~CPort() = default;

    // Closes the port that was open.
    virtual bool Open(uint32_t port_number) = 0;
    virtual bool Close() = 0;
    // Also turns DTR off and RTS on.
    virtual bool SetLineSettings(uint32_t baud_rate, uint8_t data_bits, os::Parity parity,
                                 os::StopBits stop_bits) = 0;
    // All of `bytes`, or a failure; one that left part of them on the line refuses every later write until
    // the next Open.
    virtual bool Write(ByteView bytes) = 0;
    // The count, which is 0 when nothing is queued; nothing after a line error too.
    virtual std::optional<size_t> Read(MutableByteView buffer) = 0;
    virtual bool SetDtrControl(DtrControl mode) = 0;
    virtual bool SetRtsControl(RtsControl mode) = 0;
    virtual bool SetCtsFlowControl(bool on) = 0;
    // Whether at least `count` bytes are queued and no line error has occurred.
    virtual bool HasBytes(size_t count) = 0;
    // Drops all that is queued.
    virtual bool Drain() = 0;
};

class CSerialPort final : public CPort {
public:
    static constexpr size_t kLongestRead = 16'000;

    explicit CSerialPort(os::ComPortOpener open_port = os::OpenComPort) : open_port_(std::move(open_port)) {}

    bool Open(uint32_t port_number) override;
    bool Close() override;
    bool SetLineSettings(uint32_t baud_rate, uint8_t data_bits, os::Parity parity,
                         os::StopBits stop_bits) override;
    bool Write(ByteView bytes) override;
    std::optional<size_t> Read(MutableByteView buffer) override;
    bool SetDtrControl(DtrControl mode) override;
    bool SetRtsControl(RtsControl mode) override;
    bool SetCtsFlowControl(bool on) override;
    bool HasBytes(size_t count) override;
    bool Drain() override;

private:
    std::optional<size_t> QueuedInput();
    bool SetFlowControl(RtsControl rts, bool cts);

    const os::ComPortOpener open_port_;
    std::unique_ptr<os::Tty> tty_;
    // The system has one switch for both directions. It is on while either of these asks for it.
    RtsControl rts_ = RtsControl::On;
    bool cts_ = false;
    bool cut_ = false;  // until the next Open, after a write that left part of its bytes on the line
};

// A port that says why it failed, and reads lines of text.
class cvyrSerialPort {
public:
    explicit cvyrSerialPort(os::ComPortOpener open_port = os::OpenComPort)
        : open_port_(std::move(open_port)) {}

    // Closes the port that was open.
    bool Open(uint32_t port_number);
    bool Close();
    // Turns parity off and leaves the stop bits as they are.
    bool Configure(uint32_t baud_rate, uint8_t data_bits, bool hardware_handshake);
    bool Write(ByteView bytes);
    // The count, which is 0 when nothing is queued.
    std::optional<size_t> Read(MutableByteView buffer);
    // All that arrives up to the read that brings a line end, which may be more than the line. Nothing after
    // the time-out, or when 18,000 bytes have come.
    std::optional<std::string> ReadLine(Milliseconds timeout);

    std::string_view GetLastErrorText() const { return error_text_; }
    // That of the last line error; other failures leave it alone.
    uint32_t GetLastErrorCode() const { return error_code_; }

private:
    bool Fail(std::string_view text);
    void NoteLineErrors(uint32_t errors);

    const os::ComPortOpener open_port_;
    std::unique_ptr<os::Tty> tty_;
    bool cut_ = false;             // as CSerialPort's
    std::string_view error_text_;  // a constant
    uint32_t error_code_ = 0;
};

}  // namespace vyrdax
