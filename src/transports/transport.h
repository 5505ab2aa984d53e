// The contract of every connection to a device: a byte pipe with a few control operations.
//
// One reader and one writer may use a transport at the same time. Open comes before they start and
// Close after they have stopped; Purge may overlap Write but never Read. No operation throws.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/device_types.h"
#include "platform/bytes.h"
#include "platform/clock.h"

namespace vyrdax {

// What a bootloader needs to name the device that it is updating.
class IBootloadableDevice {
public:
    virtual ~IBootloadableDevice() = default;

    // The product name followed by the serial number.
    virtual std::string GetDescription() const = 0;
    virtual std::string GetSerialNumberText() const = 0;
};

// A link that carries several byte streams side by side. Channel 0 is the main one.
class IMultiChannelDevice {
public:
    // How many channels the driver is to serve; known once the link is open.
    virtual uint32_t ChannelCount() const = 0;
    // Sorts what has arrived into its channels; false when the link has failed.
    virtual bool PumpReceive() = 0;
    virtual std::optional<size_t> ReadChannel(MutableByteView buffer, uint32_t channel) = 0;
    virtual bool WriteChannel(ByteView data, uint32_t channel) = 0;
    virtual bool IsChannelTransmitReady(uint32_t /*channel*/) { return true; }
    // As cvyrdaxDevice::WriteSome, for one channel. By default a channel that is ready takes all of it.
    virtual std::optional<size_t> WriteChannelSome(ByteView data, uint32_t channel, Milliseconds /*wait*/) {
        if (!IsChannelTransmitReady(channel)) return 0;
        if (!WriteChannel(data, channel)) return std::nullopt;
        return data.size();
    }
    // As cvyrdaxDevice::GetTransmitQueueBytes, for what was written to one channel. Nothing where the
    // channels share one queue, which GetTransmitQueueBytes counts.
    virtual std::optional<uint32_t> GetChannelTransmitQueueBytes(uint32_t /*channel*/) {
        return std::nullopt;
    }

protected:
    ~IMultiChannelDevice() = default;
};

// The log of transmit times that a transport may keep.
struct TxLogSettings {
    bool enabled = false;
    std::u16string folder;
    uint32_t capacity = 0;
    float threshold_ms = 0;
    bool stop_when_full = false;  // false: the oldest entries are overwritten
};

class cvyrdaxDevice : public IBootloadableDevice {
public:
    // A closed twin that reaches the same device.
    virtual std::unique_ptr<cvyrdaxDevice> Clone() const = 0;

    // True at once when already open. After a failure the transport holds nothing of the system.
    virtual bool Open() = 0;
    // Harmless when closed; the transport can be opened again. Each subclass's destructor closes.
    virtual void Close() = 0;
    bool IsOpen() const { return open_; }

    // A link that reads on threads of its own delivers nothing until these are started.
    virtual bool HasReaders() const { return false; }
    virtual bool StartReaders() { return true; }
    virtual void StopReaders() {}

    // Discards waiting input; false when data kept arriving.
    virtual bool Purge() = 0;
    // True when data can be read.
    virtual bool WaitForData(Milliseconds /*timeout*/) { return false; }
    // Cuts a WaitForData of another thread short, where the link allows it.
    virtual void InterruptWait() {}
    // The number of bytes placed in `buffer`, 0 when none were waiting; nothing when the link has failed.
    virtual std::optional<size_t> Read(MutableByteView buffer) = 0;
    // Whether no read is left pending; nothing when the link has failed.
    virtual std::optional<bool> IsReceiveComplete() { return true; }

    // Sends or queues all of `data`, waiting while the link goes on taking it; fails once the link takes
    // nothing for a time of its own. A failure that took nothing may be tried again. One that left part of
    // `data` on the line, or cannot tell, leaves every later Write refused until the next Open, so that
    // nothing follows a cut frame.
    virtual bool Write(ByteView data) = 0;
    // Sends or queues what the link takes of `data` within about `wait`, perhaps nothing, and returns how
    // much that was; the rest is left whole for the next call, so that a slow link never cuts a frame.
    // Nothing when the link has failed. By default a link that is ready takes all of it.
    virtual std::optional<size_t> WriteSome(ByteView data, Milliseconds wait);
    // Writes as much as the link takes at once, and returns how much that was. A link that cannot promise not
    // to wait takes nothing; a failure is left for Write to find.
    virtual size_t WriteWithoutWaiting(ByteView /*data*/) { return 0; }
    // Whether a Write can be accepted now; nothing when the link has failed.
    virtual std::optional<bool> IsTransmitReady() { return true; }
    // Bytes that Write has accepted and the medium has not.
    virtual uint32_t GetTransmitQueueBytes() { return 0; }

    // Null for a link with a single stream.
    virtual IMultiChannelDevice* AsMultiChannel() { return nullptr; }

    // Called before the driver switches traffic on or off, for links that share a device between
    // processes. The result says whether the command is to go to the device; nothing on failure.
    virtual std::optional<bool> UpdateNetworkCommCount(bool /*enable*/) { return true; }

    // Whether a failed connect may be followed by a firmware recovery and a second attempt.
    virtual bool CanRetryConnect() const { return true; }
    virtual bool IsEthernetTransport() const { return false; }

    // Favours short latency over throughput, for 10BASE-T1S symbol traffic.
    virtual void SetT1SSymbolTrafficMode(bool /*on*/) {}
    virtual bool IsT1SSymbolTrafficMode() const { return false; }

    virtual uint32_t GetPortNumber() const { return 0; }
    DeviceType GetDeviceType() const { return device_type_; }
    void SetDeviceType(DeviceType type) { device_type_ = type; }
    uint32_t GetSerialNumber() const { return serial_number_; }
    std::string GetDescription() const override;
    std::string GetSerialNumberText() const override;

    // These take effect at the next Open.
    void EnableTxLog(bool on) { tx_log_.enabled = on; }
    void SetTxLogFolder(std::u16string folder) { tx_log_.folder = std::move(folder); }
    void SetTxLogCapacity(uint32_t entries) { tx_log_.capacity = entries; }
    void SetTxLogThreshold(float milliseconds) { tx_log_.threshold_ms = milliseconds; }
    void SetTxLogStopWhenFull(bool stop) { tx_log_.stop_when_full = stop; }

    // Fixed answers that no transport changes.
    bool Reserved6() const { return true; }
    bool Reserved11() const { return false; }

protected:
    cvyrdaxDevice(DeviceType type, uint32_t serial_number)
        : device_type_(type), serial_number_(serial_number) {}

    // Each open begins a stream of its own, which holds no cut frame.
    void SetOpen(bool open) {
        write_cut_ = false;
        open_ = open;
    }
    const TxLogSettings& TxLog() const { return tx_log_; }
    // For Write: part of a frame went out, and no byte may follow it on this stream.
    void MarkWriteCut() { write_cut_ = true; }
    bool IsWriteCut() const { return write_cut_; }
    // For Write: whether all `size` bytes went, given how many did (nothing where the link failed and cannot
    // say). A part marks the stream cut.
    bool EndWrite(size_t size, std::optional<size_t> sent) {
        if (sent == size) return true;
        if (sent != 0u) MarkWriteCut();
        return false;
    }

private:
    std::atomic<bool> open_ = false;
    std::atomic<bool> write_cut_ = false;
    DeviceType device_type_;
    uint32_t serial_number_;
    TxLogSettings tx_log_;
};

}  // namespace vyrdax
