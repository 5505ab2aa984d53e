// What a device has told the driver about itself, and the model's port that makes sense of it.
// Any thread may use it; facts leave it as copies.
#pragma once

#include <vyrdax/firmware.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "driver/core/command_channel.h"
#include "driver/core/error_queue.h"
#include "ethernet/address/mac_bytes.h"
#include "messages/wire/reports.h"
#include "models/device_port.h"

namespace vyrdax {

class DeviceInfo {
public:
    DeviceInfo(CommandChannel& commands, ErrorQueue& errors) : commands_(commands), errors_(errors) {}

    // Forgets everything and starts over with another port, which may be null.
    void Reset(std::shared_ptr<DevicePort> port);
    // Each connect makes a new port; one that was handed out stays valid, but learns nothing more.
    std::shared_ptr<DevicePort> GetDevicePort() const;

    // Asking the device.

    // The authenticity handshake, once the device has said that it is the one of the port's record. Returns
    // the reason of a failure.
    std::optional<Error> Authenticate();
    // Everything else that a connect reads, likewise.
    std::optional<Error> ReadAtConnect(uint32_t open_option);
    bool RequestStatusBlock(uint32_t open_option = 0);
    bool RequestHardwareVersionInfo();

    // What it has said.

    std::optional<StatusBlock> GetStatusBlock() const;
    std::optional<HardwareVersionInfo> GetHardwareVersionInfo() const;
    // Asks the device when there is no status block. Queues an error for a number that cannot be right.
    std::optional<uint32_t> GetSerialNumber();
    std::vector<NetworkMacAddress> GetMacAddrList() const;
    // All zero for a network without one.
    MacBytes GetNetworkMacAddress(NetworkId network_id) const;
    MacBytes GetMainMacAddress() const;

    // What the host is told of the running firmware; nothing before a connect.
    std::optional<DaxFirmwareInfo> GetHWFirmwareInfo();
    std::vector<ChipVersion> GetChipVersions();
    ChipVersionMap GetChipVersionMap();
    // The components that the device lists or else its chips. `refresh` asks the device first; a device that
    // does not answer leaves the list as it was, and the last error set, after one question's wait.
    std::vector<ChipVersionEntry> GetComponentVersions(bool refresh);

    // 0 before any report.
    uint8_t GetChannelBoardId(uint32_t channel) const;
    // Whether the channel holds the first generation of its board, and whether it holds the second.
    bool GetChannelChipId(uint32_t channel) const;
    bool GetChannelBoardIdValue(uint32_t channel) const;

private:
    struct Facts {
        std::optional<StatusBlock> status;
        std::optional<HardwareVersionInfo> hardware;
        VersionBlock versions{};
        ExtendedVersionBlock modules;
        std::vector<NetworkMacAddress> mac_addresses;
    };

    // What a question for facts got: the facts, an answer that did not hold them, or nothing at all.
    enum class Asked : uint8_t { Facts, Unusable, Silence };

    std::optional<Error> RequestVersions(DevicePort& port, bool refresh);
    // Whether the device answered.
    bool RequestSlaveVersions();
    Asked RequestModuleVersions(uint32_t channel);
    void RequestOptionalFacts(DevicePort& port);

    CommandChannel& commands_;
    ErrorQueue& errors_;

    mutable std::mutex mutex_;  // guards all below; never held across a request
    std::shared_ptr<DevicePort> port_;
    Facts facts_;
};

}  // namespace vyrdax
