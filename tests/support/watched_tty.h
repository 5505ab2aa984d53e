// A COM port on a pseudo-terminal, with what a pseudo-terminal lacks: modem lines and line errors.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/os/com_ports.h"
#include "sim/usb/pty.h"

namespace vyrdax::test {

struct WatchedPort {
    static constexpr uint32_t kNumber = 3;

    os::ComPortOpener Opener();
    os::FileDescriptor& Device() { return pty.DeviceEnd(); }

    sim::Pty pty{*os::ComPortPath(kNumber)};
    // "DTR+", "RTS-", "discard" and, when the hardware handshake changes, "flow+" or "flow-".
    std::vector<std::string> events;
    os::LineSettings settings;
    uint32_t next_line_errors = 0;
    std::function<void(bool on)> on_dtr = [](bool) {};
};

class WatchedTty final : public os::Tty {
public:
    WatchedTty(WatchedPort& port, std::unique_ptr<os::Tty> tty) : port_(port), tty_(std::move(tty)) {}

    std::optional<os::LineSettings> GetLineSettings() override { return port_.settings; }
    bool SetLineSettings(const os::LineSettings& settings) override {
        if (!tty_->SetLineSettings(settings)) return false;
        if (settings.hardware_handshake != std::exchange(port_.settings, settings).hardware_handshake)
            Note("flow", settings.hardware_handshake);
        return true;
    }

    bool SetDtr(bool on) override {
        Note("DTR", on);
        port_.on_dtr(on);
        return tty_->SetDtr(on);
    }
    bool SetRts(bool on) override {
        Note("RTS", on);
        return tty_->SetRts(on);
    }

    std::optional<os::TtyStatus> Status() override {
        auto status = tty_->Status();
        if (status) status->line_errors = std::exchange(port_.next_line_errors, 0);
        return status;
    }
    bool DiscardInput() override {
        port_.events.emplace_back("discard");
        return tty_->DiscardInput();
    }

    bool DiscardOutput() override { return tty_->DiscardOutput(); }
    std::optional<size_t> Read(MutableByteView buffer) override { return tty_->Read(buffer); }
    std::optional<size_t> Write(ByteView bytes) override { return tty_->Write(bytes); }
    bool WaitReadable(Milliseconds timeout) override { return tty_->WaitReadable(timeout); }
    bool WaitWritable(Milliseconds timeout) override { return tty_->WaitWritable(timeout); }
    void InterruptWait() override { tty_->InterruptWait(); }

private:
    void Note(const std::string& line, bool on) { port_.events.push_back(line + (on ? '+' : '-')); }

    WatchedPort& port_;
    std::unique_ptr<os::Tty> tty_;
};

inline os::ComPortOpener WatchedPort::Opener() {
    return [this](uint32_t number) {
        auto tty = os::OpenComPort(number);
        return tty ? std::make_unique<WatchedTty>(*this, std::move(tty)) : nullptr;
    };
}

// Fewer than `count` bytes only when the other end has stopped sending.
inline Bytes ReadExactly(const os::FileDescriptor& file, size_t count) {
    Bytes bytes(count);
    size_t filled = 0;
    while (filled < count && file.WaitReadable(20s)) {
        const auto more = file.ReadSome(MutableByteView(bytes).subspan(filled));
        if (!more) break;
        filled += *more;
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace vyrdax::test
