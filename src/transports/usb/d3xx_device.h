// The transport of the models that are attached through a USB 3 bridge, which has up to four pairs of pipes.
#pragma once

#include <shared_mutex>
#include <vector>

#include "transports/port_registry.h"
#include "transports/transport.h"
#include "transports/usb/d3xx_pipe.h"

namespace vyrdax {

// A pipe is named by either id of its pair (d3xx_interface.h), and exists from StartPipes to StopPipes or
// Close.
class D3xxUsbDevice final : public cvyrdaxDevice, private IMultiChannelDevice {
public:
    using Pipe = D3xxPipe;

    D3xxUsbDevice(uint32_t serial_number, DeviceType type, uint32_t pipe_pairs);
    ~D3xxUsbDevice() override { Close(); }

    std::unique_ptr<cvyrdaxDevice> Clone() const override;
    bool Open() override;
    void Close() override;
    // Makes the bridge enumerate anew, and then closes.
    bool CyclePort();

    bool StartPipes();
    void StopPipes();
    bool HasReaders() const override { return true; }
    bool StartReaders() override { return StartPipes(); }
    void StopReaders() override { StopPipes(); }

    uint32_t GetPipeCount() const { return pipe_pairs_; }
    // From 1 to 4, and only while closed.
    bool SetPipeCount(uint32_t pairs);
    bool SetDefaultPipes(uint32_t write_pipe, uint32_t read_pipe);

    // Each fails for a pipe that does not exist.
    std::optional<size_t> ReadPipe(uint32_t id, MutableByteView buffer);
    bool WritePipe(uint32_t id, ByteView data);
    std::optional<bool> IsPipeTransmitReady(uint32_t id);
    // The number of bytes that wait to be read.
    std::optional<size_t> IsPipeReceiveComplete(uint32_t id);

    bool Purge() override;
    bool WaitForData(Milliseconds timeout) override { return IsOpen() && has_data_.Wait(timeout); }
    void InterruptWait() override { has_data_.Set(); }
    std::optional<size_t> Read(MutableByteView buffer) override {
        return ReadPipe(default_read_pipe_, buffer);
    }
    std::optional<bool> IsReceiveComplete() override;
    bool Write(ByteView data) override { return WritePipe(default_write_pipe_, data); }
    std::optional<bool> IsTransmitReady() override { return IsPipeTransmitReady(default_write_pipe_); }
    uint32_t GetTransmitQueueBytes() override;

    // With a second pair, that carries the device's channel 1.
    IMultiChannelDevice* AsMultiChannel() override { return pipe_pairs_ > 1 ? this : nullptr; }

    // Set for the pipes that exist.
    void SetT1SSymbolTrafficMode(bool on) override;
    bool IsT1SSymbolTrafficMode() const override;

    // The bridge's general-purpose pins, by number. All fail while closed.
    std::optional<bool> ReadGpio(uint32_t bit);
    bool WriteGpio(uint32_t bit, bool on);
    bool SetGpioDirection(uint32_t bit) { return ChangeGpioDirection(bit, true); }
    bool ClearGpioDirection(uint32_t bit) { return ChangeGpioDirection(bit, false); }

private:
    uint32_t ChannelCount() const override { return 2; }
    bool PumpReceive() override { return IsReceiveComplete().has_value(); }
    std::optional<size_t> ReadChannel(MutableByteView buffer, uint32_t channel) override;
    bool WriteChannel(ByteView data, uint32_t channel) override;
    std::optional<size_t> WriteChannelSome(ByteView data, uint32_t channel, Milliseconds wait) override;
    bool IsChannelTransmitReady(uint32_t channel) override;
    // Each channel has its own pipe, whose writes in flight are its own.
    std::optional<uint32_t> GetChannelTransmitQueueBytes(uint32_t channel) override;

    template <typename Use>
    auto WithPipe(uint32_t id, Use use) -> std::optional<decltype(use(std::declval<Pipe&>()))>;
    template <typename Entry, typename... Arguments>
    bool Call(Entry entry, Arguments... arguments);
    bool ChangeGpioDirection(uint32_t bit, bool output);

    uint32_t pipe_pairs_;
    uint32_t default_write_pipe_ = d3xx::kFirstWritePipe;
    uint32_t default_read_pipe_ = d3xx::kFirstReadPipe;
    uint32_t gpio_directions_ = 0;
    PortRegistry registration_;
    OEvent has_data_;

    mutable std::shared_mutex mutex_;  // shared to use these two, exclusive to make or end them
    std::unique_ptr<D3xxBridge> bridge_;
    std::vector<std::unique_ptr<Pipe>> pipes_;
};

}  // namespace vyrdax
