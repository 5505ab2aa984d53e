#include "platform/os/tty.h"

// The kernel's termios2 takes any baud rate. It cannot be included together with <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>

#include "platform/os/poll.h"

namespace vyrdax::os {
namespace {

constexpr uint8_t kFewestDataBits = 5;
constexpr std::array<tcflag_t, 4> kSizeFlags = {CS5, CS6, CS7, CS8};
// In the order of Parity.
constexpr std::array<tcflag_t, 5> kParityFlags = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD,
                                                  PARENB | CMSPAR};
constexpr tcflag_t kParityMask = PARENB | PARODD | CMSPAR;

struct ErrorCounter {
    int serial_icounter_struct::*count;
    uint32_t error;
};
constexpr ErrorCounter kErrorCounters[] = {
    {&serial_icounter_struct::buf_overrun, line_error::kInputOverflow},
    {&serial_icounter_struct::overrun, line_error::kOverrun},
    {&serial_icounter_struct::parity, line_error::kParity},
    {&serial_icounter_struct::frame, line_error::kFraming},
    {&serial_icounter_struct::brk, line_error::kBreak},
};

// 0 for flags that are not listed.
size_t IndexOf(std::span<const tcflag_t> choices, tcflag_t flags) {
    return static_cast<size_t>(std::ranges::find(choices, flags) - choices.begin()) % choices.size();
}

StopBits LongStop(uint8_t data_bits) {
    return data_bits == kFewestDataBits ? StopBits::OneAndAHalf : StopBits::Two;
}

// The advisory lock stops those who ask for it, and the exclusive mode the others. A pseudo-terminal, told by
// its lack of modem lines, would keep that mode after our death.
bool Claim(const FileDescriptor& file) {
    if (flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return false;
    int lines = 0;
    return ioctl(file.Get(), TIOCMGET, &lines) != 0 || ioctl(file.Get(), TIOCEXCL) == 0;
}

class SystemTty final : public Tty {
public:
    explicit SystemTty(FileDescriptor file) : file_(std::move(file)) { TakeLineErrors(); }

    // Left alone, the system would hold up the close for half a minute on a device that takes nothing.
    ~SystemTty() override {
        if (!PollUntil(1s, 1ms, [this] { return Queued(TIOCOUTQ).value_or(0) == 0; })) DiscardOutput();
    }

    bool MakeRaw() {
        termios2 state{};
        if (!Control(TCGETS2, &state)) return false;
        state.c_iflag = state.c_oflag = state.c_lflag = 0;
        state.c_cflag |= CREAD | CLOCAL;
        // With no minimum, a read of an empty queue would look like the end of the input.
        state.c_cc[VMIN] = 1;
        state.c_cc[VTIME] = 0;
        return Control(TCSETS2, &state);
    }

    std::optional<LineSettings> GetLineSettings() override {
        termios2 state{};
        if (!Control(TCGETS2, &state)) return std::nullopt;
        const uint8_t data_bits = kFewestDataBits + IndexOf(kSizeFlags, state.c_cflag & CSIZE);
        return LineSettings{.baud_rate = state.c_ospeed,
                            .data_bits = data_bits,
                            .parity = static_cast<Parity>(IndexOf(kParityFlags, state.c_cflag & kParityMask)),
                            .stop_bits = state.c_cflag & CSTOPB ? LongStop(data_bits) : StopBits::One,
                            .hardware_handshake = (state.c_cflag & CRTSCTS) != 0};
    }

    bool SetLineSettings(const LineSettings& settings) override {
        const size_t size = settings.data_bits - kFewestDataBits;
        const auto parity = static_cast<size_t>(settings.parity);
        const bool long_stop = settings.stop_bits != StopBits::One;
        // To the system, a rate of 0 is an order to hang up.
        if (settings.baud_rate == 0 || size >= kSizeFlags.size() || parity >= kParityFlags.size())
            return false;
        if (long_stop && settings.stop_bits != LongStop(settings.data_bits)) return false;

        termios2 state{};
        if (!Control(TCGETS2, &state)) return false;
        state.c_cflag &= ~(CBAUD | CIBAUD | CSIZE | kParityMask | CSTOPB | CRTSCTS);
        state.c_cflag |= BOTHER | kSizeFlags[size] | kParityFlags[parity] | (long_stop ? CSTOPB : 0) |
                         (settings.hardware_handshake ? CRTSCTS : 0);
        state.c_ispeed = state.c_ospeed = settings.baud_rate;
        return Control(TCSETS2, &state);
    }

    bool SetDtr(bool on) override { return SetModemLine(TIOCM_DTR, on); }
    bool SetRts(bool on) override { return SetModemLine(TIOCM_RTS, on); }

    std::optional<TtyStatus> Status() override {
        const auto input = Queued(TIOCINQ);
        const auto output = Queued(TIOCOUTQ);
        if (!input || !output) return std::nullopt;
        return TtyStatus{*input, *output, TakeLineErrors()};
    }

    bool DiscardInput() override { return Control(TCFLSH, TCIFLUSH); }
    // A pseudo-terminal has no output queue, and would discard what its other side has received instead.
    bool DiscardOutput() override { return Queued(TIOCOUTQ) == 0u || Control(TCFLSH, TCOFLUSH); }

    std::optional<size_t> Read(MutableByteView buffer) override { return file_.ReadSome(buffer); }
    std::optional<size_t> Write(ByteView bytes) override { return file_.WriteSome(bytes); }

    bool WaitReadable(Milliseconds timeout) override {
        PollEntry entry{.descriptor = &file_};
        return Poll({&entry, 1}, timeout, &waker_) && entry.readable;
    }
    bool WaitWritable(Milliseconds timeout) override { return file_.WaitWritable(timeout); }
    void InterruptWait() override { waker_.Wake(); }

private:
    template <typename Argument>
    bool Control(unsigned long request, Argument argument) const {
        while (ioctl(file_.Get(), request, argument) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }

    bool SetModemLine(int line, bool on) const {
        return Control(on ? TIOCMBIS : TIOCMBIC, &line) || errno == ENOTTY || errno == EINVAL;
    }

    std::optional<size_t> Queued(unsigned long request) const {
        int count = 0;
        if (!Control(request, &count)) return std::nullopt;
        return count;
    }

    // Not every driver counts errors.
    uint32_t TakeLineErrors() {
        const std::lock_guard lock(mutex_);
        serial_icounter_struct counts{};
        if (!Control(TIOCGICOUNT, &counts)) return 0;
        uint32_t errors = 0;
        for (const auto& [count, error] : kErrorCounters) errors |= counts.*count != seen_.*count ? error : 0;
        seen_ = counts;
        return errors;
    }

    const FileDescriptor file_;
    const Waker waker_;
    std::mutex mutex_;
    serial_icounter_struct seen_{};
};

}  // namespace

std::unique_ptr<Tty> OpenTty(const std::string& path) {
    FileDescriptor file(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!file || !Claim(file)) return nullptr;
    auto tty = std::make_unique<SystemTty>(std::move(file));
    return tty->MakeRaw() ? std::move(tty) : nullptr;
}

}  // namespace vyrdax::os
