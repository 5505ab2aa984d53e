// Moves a device's settings block, as plain bytes, between the device and the driver's copy of it.
// Any thread may use it. Each failure is queued as an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "driver/core/command_channel.h"
#include "driver/core/device_info.h"
#include "driver/core/error_queue.h"

namespace vyrdax {

// Bits of the flags of SendConfiguration; others are ignored.
inline constexpr uint32_t kConfigurationDoNotStore = 1;
inline constexpr uint32_t kConfigurationDoNotWait = 2;

class SettingsBlock {
public:
    // The size of the largest model's structure.
    static constexpr size_t kMaxSize = 2400;
    // A device writes its flash before it answers.
    static constexpr Milliseconds kTimeout = 7000ms;

    SettingsBlock(CommandChannel& commands, DeviceInfo& info, ErrorQueue& errors)
        : commands_(commands), info_(info), errors_(errors) {}

    // Reads the channel's block into the driver's copy. GetConfiguration also returns it.
    bool ReadDeviceSettings(uint32_t channel);
    std::optional<Bytes> GetConfiguration(uint32_t channel);
    // The block that was read last, of whichever channel; zeros beyond its end.
    void CopySettingsOut(MutableByteView out) const;

    bool SendConfiguration(ByteView block, uint32_t flags, uint32_t channel);
    // Has the device keep its present settings when it loses power.
    bool StoreSettings(uint32_t channel);

    // Hold this around a read, a change and a write, so that no other thread's change is lost in between.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(mutex_); }

private:
    std::optional<Error> SendPieces(ByteView block, bool acknowledged, uint32_t channel);

    CommandChannel& commands_;
    DeviceInfo& info_;
    ErrorQueue& errors_;

    mutable std::recursive_mutex mutex_;
    Bytes copy_;
};

}  // namespace vyrdax
