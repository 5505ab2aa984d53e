#include "transports/serial/serial_port.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vyrdax {
namespace {

// A peer that holds CTS low for good must not hold the caller for good.
constexpr Milliseconds kLongestStall = 60s;

constexpr Milliseconds kLineInterval = 10ms;
constexpr size_t kLineChunk = 2'000;
constexpr size_t kOverlongLine = 18'000;

struct LineError {
    uint32_t flag;
    std::string_view text;
    uint32_t code;
};

// Of several at once, the first is reported.
constexpr LineError kLineErrors[] = {
    {os::line_error::kInputOverflow, "INPUT BUFFER OVERFLOW ERROR", 32},
    {os::line_error::kUnsupportedMode, "MODE NOT SUPPORTED ERROR", 8},
    {os::line_error::kOutputFull, "OUTPUT BUFFER FULL ERROR", 128},
    {os::line_error::kBreak, "BREAK CONDITION DETECTED ERROR", 1},
    {os::line_error::kFraming, "FRAMING ERROR DETECTED", 2},
    {os::line_error::kInputOutput, "I/O ERROR", 4},
    {os::line_error::kOverrun, "CHARACTER BUFFER OVERRUN ERROR", 16},
    {os::line_error::kParity, "PARITY ERROR", 64},
    {~0u, "UNKNOWN ERROR", 0},
};

// All of `bytes` unless the peer takes nothing for the longest stall. After a failure that left part of them
// on the line, `cut` refuses every later write: the next would follow a cut frame.
bool WriteAll(os::Tty& tty, ByteView bytes, bool& cut) {
    if (cut) return false;
    Deadline stall(kLongestStall);
    for (size_t total = 0; total < bytes.size();) {
        const auto count = tty.Write(bytes.subspan(total));
        if (!count) {
            cut = total != 0;
            return false;
        }
        total += *count;
        if (*count != 0) {
            stall = Deadline(kLongestStall);
        } else if (stall.Expired()) {
            cut = total != 0;
            return false;
        } else {
            tty.WaitWritable(stall.Remaining());
        }
    }
    return true;
}

bool AwaitSent(os::Tty& tty) {
    std::optional<os::TtyStatus> status;
    const auto is_over = [&] {
        status = tty.Status();
        return !status || status->output_bytes == 0;
    };
    return PollUntil(kLongestStall, 1ms, is_over) && status.has_value();
}

std::optional<size_t> ReadAtMost(os::Tty& tty, MutableByteView buffer, size_t count) {
    buffer = buffer.first(std::min(count, buffer.size()));
    return buffer.empty() ? 0 : tty.Read(buffer);
}

}  // namespace

bool CSerialPort::Open(uint32_t port_number) {
    Close();
    tty_ = open_port_(port_number);
    rts_ = RtsControl::On;
    cts_ = false;
    cut_ = false;
    return tty_ != nullptr;
}

bool CSerialPort::Close() {
    return std::exchange(tty_, nullptr) != nullptr;
}

bool CSerialPort::SetLineSettings(uint32_t baud_rate, uint8_t data_bits, os::Parity parity,
                                  os::StopBits stop_bits) {
    if (!tty_ || !tty_->SetLineSettings({baud_rate, data_bits, parity, stop_bits, cts_})) return false;
    rts_ = RtsControl::On;
    return tty_->SetDtr(false) && tty_->SetRts(true);
}

bool CSerialPort::Write(ByteView bytes) {
    if (!tty_) return false;
    if (rts_ != RtsControl::Toggle) return WriteAll(*tty_, bytes, cut_);
    const bool sent = tty_->SetRts(true) && WriteAll(*tty_, bytes, cut_) && AwaitSent(*tty_);
    return tty_->SetRts(false) && sent;
}

std::optional<size_t> CSerialPort::Read(MutableByteView buffer) {
    const auto queued = QueuedInput();
    return queued ? ReadAtMost(*tty_, buffer, std::min(*queued, kLongestRead)) : std::nullopt;
}

bool CSerialPort::SetDtrControl(DtrControl mode) {
    return tty_ && tty_->SetDtr(mode != DtrControl::Off);
}

bool CSerialPort::SetRtsControl(RtsControl mode) {
    return SetFlowControl(mode, cts_) &&
           tty_->SetRts(mode == RtsControl::On || mode == RtsControl::Handshake);
}

bool CSerialPort::SetCtsFlowControl(bool on) {
    return SetFlowControl(rts_, on);
}

bool CSerialPort::SetFlowControl(RtsControl rts, bool cts) {
    auto settings = tty_ ? tty_->GetLineSettings() : std::nullopt;
    if (!settings) return false;
    settings->hardware_handshake = cts || rts == RtsControl::Handshake;
    if (!tty_->SetLineSettings(*settings)) return false;
    rts_ = rts;
    cts_ = cts;
    return true;
}

bool CSerialPort::HasBytes(size_t count) {
    const auto queued = QueuedInput();
    return queued && *queued >= count;
}

// Asking for the status also forgets the line errors of what is dropped.
bool CSerialPort::Drain() {
    return tty_ && tty_->Status() && tty_->DiscardInput();
}

std::optional<size_t> CSerialPort::QueuedInput() {
    const auto status = tty_ ? tty_->Status() : std::nullopt;
    if (!status || status->line_errors != 0) return std::nullopt;
    return status->input_bytes;
}

bool cvyrSerialPort::Open(uint32_t port_number) {
    tty_.reset();
    tty_ = open_port_(port_number);
    cut_ = false;
    return tty_ || Fail("FAILED TO OPEN PORT");
}

bool cvyrSerialPort::Close() {
    return std::exchange(tty_, nullptr) || Fail("FAILED TO CLOSE PORT");
}

bool cvyrSerialPort::Configure(uint32_t baud_rate, uint8_t data_bits, bool hardware_handshake) {
    if (!tty_) return false;
    const auto old = tty_->GetLineSettings();
    if (!old) return Fail("RETRIEVE PORT SETTINGS FAILED");
    const os::LineSettings settings{baud_rate, data_bits, os::Parity::None, old->stop_bits,
                                    hardware_handshake};
    return (tty_->SetLineSettings(settings) && tty_->SetRts(true)) || Fail("PORT SETTINGS NOT UPDATED.");
}

bool cvyrSerialPort::Write(ByteView bytes) {
    if (!tty_) return Fail("INVALID SERIAL PORT, TRY OPENING AGAIN.");
    return WriteAll(*tty_, bytes, cut_) || Fail("WRITE FAILED");
}

std::optional<size_t> cvyrSerialPort::Read(MutableByteView buffer) {
    if (!tty_) return std::nullopt;
    const auto status = tty_->Status();
    if (!status) {
        Fail("ClearCommError failed.");
        return std::nullopt;
    }
    if (status->line_errors != 0) {
        NoteLineErrors(status->line_errors);
        return std::nullopt;
    }
    const auto count = ReadAtMost(*tty_, buffer, status->input_bytes);
    if (!count) Fail("READ FAILED.");
    return count;
}

std::optional<std::string> cvyrSerialPort::ReadLine(Milliseconds timeout) {
    const Deadline deadline(timeout);
    std::string text;
    while (true) {
        SleepFor(kLineInterval);
        std::array<uint8_t, kLineChunk> buffer;
        const std::string_view chunk = AsText(buffer).substr(0, Read(buffer).value_or(0));
        text += chunk;
        if (deadline.Expired() || text.size() >= kOverlongLine) return std::nullopt;
        if (chunk.find_first_of("\r\n") != chunk.npos) return text;
    }
}

bool cvyrSerialPort::Fail(std::string_view text) {
    error_text_ = text;
    return false;
}

void cvyrSerialPort::NoteLineErrors(uint32_t errors) {
    const auto* error = std::ranges::find_if(kLineErrors, [&](const auto& row) { return row.flag & errors; });
    error_text_ = error->text;
    error_code_ = error->code;
}

}  // namespace vyrdax
