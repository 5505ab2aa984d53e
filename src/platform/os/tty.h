// A serial line: raw bytes, line settings and modem lines. An interface, so that tests can stand in for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/bytes.h"
#include "platform/clock.h"

namespace vyrdax::os {

enum class Parity : uint8_t { None, Odd, Even, Mark, Space };
// One and a half go with five data bits only, and two with the other sizes.
enum class StopBits : uint8_t { One, OneAndAHalf, Two };

struct LineSettings {
    uint32_t baud_rate = 115'200;
    uint8_t data_bits = 8;
    Parity parity = Parity::None;
    StopBits stop_bits = StopBits::One;
    bool hardware_handshake = false;  // RTS and CTS; the system has one switch for the two

    bool operator==(const LineSettings&) const = default;
};

// Bits of TtyStatus::line_errors.
namespace line_error {
inline constexpr uint32_t kInputOverflow = 0x01;
inline constexpr uint32_t kOverrun = 0x02;
inline constexpr uint32_t kParity = 0x04;
inline constexpr uint32_t kFraming = 0x08;
inline constexpr uint32_t kBreak = 0x10;
// Linux does not count these three: it fails the call that meets them.
inline constexpr uint32_t kUnsupportedMode = 0x20;
inline constexpr uint32_t kOutputFull = 0x40;
inline constexpr uint32_t kInputOutput = 0x80;
}  // namespace line_error

struct TtyStatus {
    size_t input_bytes = 0;
    size_t output_bytes = 0;
    uint32_t line_errors = 0;  // those since the last status
};

// Any thread may call anything. Only the waits block. Once the device has gone, all else fails.
class Tty {
public:
    // Gives queued output up to a second to leave.
    virtual ~Tty() = default;

    virtual std::optional<LineSettings> GetLineSettings() = 0;
    virtual bool SetLineSettings(const LineSettings& settings) = 0;
    // Both succeed on a line that has no modem lines.
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;

    virtual std::optional<TtyStatus> Status() = 0;
    virtual bool DiscardInput() = 0;
    virtual bool DiscardOutput() = 0;

    // One transfer, whose count may be 0.
    virtual std::optional<size_t> Read(MutableByteView buffer) = 0;
    virtual std::optional<size_t> Write(ByteView bytes) = 0;

    // True when the next transfer would move something or fail.
    virtual bool WaitReadable(Milliseconds timeout) = 0;
    virtual bool WaitWritable(Milliseconds timeout) = 0;
    // Ends the present or the next WaitReadable.
    virtual void InterruptWait() = 0;
};

// For this caller alone, with nothing echoed or translated. Null when it is absent, held or not a terminal.
std::unique_ptr<Tty> OpenTty(const std::string& path);

}  // namespace vyrdax::os
