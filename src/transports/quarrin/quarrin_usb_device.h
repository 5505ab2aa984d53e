// The transport of the Quarrin and the Tovel: a COM port that carries several channels in records.
//
// Unbound, it serves the driver, which takes the channels apart. Bound to a channel, it is a plain byte pipe
// to that one: all that is written goes there, and all that the device sends, on whichever channel, is read.
#pragma once

#include "catalogue/chips.h"
#include "transports/com/com_device.h"
#include "transports/quarrin/channel_records.h"

namespace vyrdax {

class QuarrinUsbDevice final : public CDravik3GUSBDevice, public IMultiChannelDevice {
public:
    // `interface_code` is that of the device's record.
    QuarrinUsbDevice(uint32_t com_port, uint32_t serial_number, DeviceType type, uint16_t interface_code);

    // What new objects of this process are bound to. Channels are those of SetChannel.
    static uint32_t GetDefaultChannel();
    static bool SetDefaultChannel(uint32_t channel);

    // The main channel unbinds; one beyond kHidChannel is refused. Not while a reader or writer is at work.
    bool SetChannel(uint32_t channel);
    uint32_t GetChannel() const { return channel_; }
    bool IsBound() const { return channel_ != kMainChannel; }

    std::unique_ptr<cvyrdaxDevice> Clone() const override { return CloneOnChannel(channel_); }
    std::unique_ptr<QuarrinUsbDevice> CloneOnChannel(uint32_t channel) const;

    // Also silences the device and asks its FPGA for its version. No answer to that is no failure.
    bool Open() override;
    void Close() override;
    // Nothing once the port has been closed, or when the FPGA did not answer.
    std::optional<MajorMinor> GetFpgaVersion() const { return fpga_version_; }
    // False when the FPGA of a Quarrin has said that the device is not ready.
    bool CanRetryConnect() const override { return !io_not_ready_; }

    bool Purge() override;
    bool WaitForData(Milliseconds timeout) override;
    std::optional<size_t> Read(MutableByteView buffer) override;
    bool Write(ByteView data) override { return WriteChannel(data, channel_); }

    IMultiChannelDevice* AsMultiChannel() override { return this; }
    uint32_t ChannelCount() const override { return IsBound() ? 1 : kChannelCount; }
    // While a queue that is read is full, what follows its payload waits, and the port is not read.
    bool PumpReceive() override;
    std::optional<size_t> ReadChannel(MutableByteView buffer, uint32_t channel) override;
    bool WriteChannel(ByteView data, uint32_t channel) override;
    // All of it, once what the port holds has gone.
    std::optional<size_t> WriteChannelSome(ByteView data, uint32_t channel, Milliseconds wait) override;

private:
    using ComPort = CDravik3GUSBDevice;

    bool Silence();
    bool AskFpgaVersion();
    bool AwaitFpgaVersion();
    bool ReopenAfterIoProbe();
    void ForgetInput();
    void ReleaseUnreadQueues();

    const uint16_t interface_code_;
    uint32_t channel_ = GetDefaultChannel();
    std::optional<MajorMinor> fpga_version_ = MajorMinor{};
    bool io_not_ready_ = false;

    // The reader's alone.
    Bytes buffer_;
    ByteView unsorted_;  // what is left of the last read
    ChannelDemultiplexer channels_;
};

}  // namespace vyrdax
