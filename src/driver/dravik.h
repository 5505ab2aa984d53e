// cvyrDravik drives one device: it connects, moves traffic and closes. Any thread may call any operation.
//
// It is a front over the parts in core/. Everything else that a device can do is written by topic on top of
// Commands(), Info() and Settings(), and needs no place in this class.
#pragma once

#include <vyrdax/commands.h>
#include <vyrdax/device.h>
#include <vyrdax/message.h>
#include <vyrdax/traffic.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "catalogue/errors.h"
#include "driver/core/command_channel.h"
#include "driver/core/device_clock.h"
#include "driver/core/device_info.h"
#include "driver/core/dispatcher.h"
#include "driver/core/error_queue.h"
#include "driver/core/link.h"
#include "driver/core/receive_buffer.h"
#include "driver/core/settings_block.h"
#include "driver/update/firmware_updater.h"
#include "platform/os/network_services.h"
#include "platform/threads/critical_section.h"
#include "platform/threads/last_error.h"

namespace vyrdax {

// For each network id, the idle time that ends a message on a bus without framing of its own.
using NetworkTimeouts = std::array<uint8_t, 268>;

struct TxQueueStatus {
    uint32_t waiting = 0;  // bytes, in the driver's queue and in the transport
    uint32_t capacity = 0;
    uint32_t in_transport = 0;  // the transport's share of `waiting`
};

class cvyrDravik {
public:
    // Without a transport: each open finds the device of its record again and makes one.
    cvyrDravik();
    // Over this transport, which every open keeps. `allow_recovery` lets a failed connect update the
    // firmware.
    explicit cvyrDravik(std::unique_ptr<cvyrdaxDevice> transport, bool allow_recovery = false);
    ~cvyrDravik();

    // The parts that further operations build on.

    CommandChannel& Commands() { return commands_; }
    DeviceInfo& Info() { return info_; }
    SettingsBlock& Settings() { return settings_; }
    DeviceClock& Time() { return clock_; }
    FirmwareUpdater& Updater() { return updater_; }
    std::shared_ptr<DevicePort> GetDevicePort() const { return info_.GetDevicePort(); }

    // The device record, and what the next connect is to do (dravik.cpp).

    DaxDevice GetDaxDevice() const;
    void SetDaxDevice(const DaxDevice& record);
    void SetPortHandle(uint32_t port);
    uint32_t GetClientsInUse() const { return GetDaxDevice().clientCount; }
    void SetOpenPortOption(uint32_t option);
    // While on, a device that keeps talking gets ten seconds to fall silent instead of 150 ms.
    void SetBootloaderOption(bool on);
    void SetNetworkTimeouts(const NetworkTimeouts& timeouts);
    void ResetNetworkTimeouts();
    // While on, the device's clock is kept in step with the PC's and records carry PC time.
    void SetStartupFlag(bool on) { clock_.SetSynchronising(on); }

    // Errors (dravik.cpp).

    void AddError(Error code) { errors_.Add(code); }
    uint32_t GetErrorCount() const { return static_cast<uint32_t>(errors_.Count()); }
    std::vector<Error> GetErrorMessages() { return errors_.TakeAll(); }
    bool SetLastAPIError(Error code) { return last_error_.SetLastError(static_cast<int32_t>(code)); }
    std::optional<Error> GetLastAPIError();
    // Queues the code, makes it the calling thread's last error and returns false.
    bool Fail(Error code);
    // False, with the last error set and a line of `function` in the API debug log, when the link is down.
    bool CheckLink(std::string_view function);

    // Opening and closing (connection.cpp). These take turns; opening an open device connects anew.

    // With null, the stored record. A failure leaves the driver closed, its reason queued and the last error
    // set.
    bool OpenDevice(const DaxDevice* record = nullptr);
    bool OpenFromDaxDeviceShort(const DaxDeviceShort* record = nullptr);
    // The same without looking for the device or at its other clients.
    bool ConnectDevice();
    // One attempt of that, without a recovery. A failure leaves the driver closed; its reason is only
    // returned.
    std::optional<Error> TryConnect();
    bool AuthenticateDevice();
    // Waits up to a second for the clocks to be in step.
    bool AwaitDeviceReady() { return clock_.AwaitSynchronised(); }
    bool SetupNetworkEnables(NetworkEnableMode mode);
    bool RequestEnterBootloader(uint32_t channel = kMainChannel);
    // Tells the device that the host is leaving.
    void ClosePortPrepare();
    // Harmless when closed. `report_errors` empties the error queue into the debugger output.
    void CloseDevice(bool report_errors = false);
    // The host's close: says farewell and closes, with the errors reported. It waits for an update that runs
    // on another thread, and an update under way, on any thread, leaves the device closed when it ends. From
    // a callback of an update it returns at once where another thread's update holds the connection, and
    // that update closes the device as it ends.
    void ClosePort();
    // The farewell and the close of ClosePort, once the connection is free.
    void CloseAsTheHost();

    using ConnectionLock = std::unique_lock<OTimedCriticalSection>;
    // Keeps other threads from opening or closing during a procedure that does both, such as an update.
    [[nodiscard]] ConnectionLock LockConnection() { return ConnectionLock(connection_mutex_); }
    // The same for a call that must not wait out an update: it does not own the lock after `limit`.
    [[nodiscard]] ConnectionLock TryLockConnection(Milliseconds limit);

    bool IsConnected() const { return connected_ && IsTransportOpen(); }
    // Closed, or the device has stopped answering.
    bool IsDisconnected() const { return link_.IsDown(); }
    bool IsTransportOpen() const;
    std::optional<DeviceType> GetTransportDeviceType() const;
    // Null without a transport.
    std::unique_ptr<cvyrdaxDevice> CloneTransport() const;
    // Closes the device, and keeps this transport for every later connect.
    void AdoptTransport(std::unique_ptr<cvyrdaxDevice> transport);

    // Switching traffic (traffic_switch.cpp).

    bool EnableNetworkComm(bool on);
    bool EnableNetworkComEx(bool on, NetworkId network_id);
    // Traffic of these networks only.
    bool EnableNetworkCommOn(std::span<const uint32_t> network_ids);
    bool IsNetworkCommEnabled() const { return traffic_on_; }
    bool SendKeepAlive();

    // Receiving (receive.cpp).

    // Replaces the contents of `messages` and `payloads`. Each reader passes its own pair each time: the long
    // payloads then stay valid until its next call, whatever other readers do, and nothing is allocated.
    // False when the link is down, with the last records handed out all the same.
    bool ReadOutMessages(std::vector<DaxMessage>& messages, PayloadArena& payloads);
    bool WaitForRxMessagesWithTimeOut(Milliseconds timeout);
    // Starts afresh with an empty buffer.
    void EnableNetworkRXQueue();
    void DisableNetworkRXQueue() { received_.SetEnabled(false); }
    void ConfigureNetworkMsgQueue(bool reset);
    double GetTimeStampForMsg(const DaxMessage& message) const { return clock_.GetTimeStampForMsg(message); }
    std::vector<DaxCommandMessage> GetCmdMessages() { return commands_.TakeUnclaimed(); }

    // Transmitting (transmit.cpp). Records before a failing one are sent.

    bool TransmitMessages(std::span<const DaxMessage> messages, NetworkId network_id);
    // Also pads CAN FD payloads, and counts the records that were tried, a failing one included.
    bool TransmitMessagesEx(std::span<const DaxMessage> messages, NetworkId network_id,
                            uint32_t* tried = nullptr);
    bool SendRawCmds(const DaxRawCommand& command, uint32_t channel = kMainChannel);
    void SetTransmitChecksum(bool on) { transmit_checksum_ = on; }
    void SetNoTxWakeup(bool on) { link_.Queue().SetHeld(on); }
    void WakeTransmitThread() { link_.Queue().Wake(); }
    uint32_t GetTxFifoCount(uint32_t channel = kMainChannel) {
        return static_cast<uint32_t>(link_.Queue().Waiting(channel));
    }
    TxQueueStatus GetTxQueueStatus(uint32_t channel = kMainChannel);

    // Records received, queued for the device and dropped for want of room, since the last reset.
    DaxPerformanceStats GetPerformanceStats() const;
    void ResetPerformanceStats();

private:
    struct OpenParameters {
        DaxDevice record{};
        uint32_t open_option = 0;
        bool patient = false;
        std::optional<NetworkTimeouts> network_timeouts;
    };

    OpenParameters GetOpenParameters() const;
    std::optional<Error> Connect(const OpenParameters& parameters);
    std::optional<Error> OpenLink(const OpenParameters& parameters);
    void LendTransportToPort();
    void HandTxLogToTransport();
    void CompleteRecord();
    void Disconnect();

    std::optional<bool> SetTrafficWanted(bool on);
    void KeepAlive();

    bool OffersNetwork(NetworkId network_id);
    bool Transmit(std::span<const DaxMessage> messages, NetworkId network_id, bool pad_can_fd, size_t& sent);

    const os::NetworkLibraries network_libraries_;
    ErrorQueue errors_;
    CLastErrorMgr last_error_;
    ReceiveBuffer received_;
    // The link knows the dispatcher from the start, but calls it only while it is open.
    Link link_{errors_, dispatcher_};
    CommandChannel commands_{link_.Queue(), errors_, last_error_};
    DeviceClock clock_{link_.Queue(), commands_};
    DeviceInfo info_{commands_, errors_};
    SettingsBlock settings_{commands_, info_, errors_};
    Dispatcher dispatcher_{{received_, commands_, clock_, info_, errors_}};
    FirmwareUpdater updater_{*this};

    const bool allow_recovery_ = false;
    // Every connect hands these to its transport, which would otherwise keep what it was made with. Nothing
    // switches the log on.
    const TxLogSettings tx_log_;

    OTimedCriticalSection connection_mutex_;
    bool keeps_transport_ = false;

    mutable std::mutex parameters_mutex_;
    OpenParameters parameters_;

    std::mutex traffic_mutex_;  // keeps the service's count and the commands in the same order
    std::atomic<bool> traffic_on_ = false;
    std::atomic<TimePoint> last_keep_alive_{};

    std::atomic<bool> connected_ = false;
    std::atomic<bool> transmit_checksum_ = true;
    std::atomic<uint32_t> transmitted_ = 0;
};

// A closed driver for the attached device with the record's type and serial number; null when there is none.
// While updates of other threads or processes run or wait it waits in their line for those ahead of it to end
// (update_line.h); on the update's own thread it is null at once.
std::unique_ptr<cvyrDravik> CreateDriverForDevice(const DaxDevice& record);

}  // namespace vyrdax
