// The device object for a device that is driven by text commands. It has no driver, but speaks through the
// model's transport itself, and it queues no errors.
//
// No factory makes one: construct it, and open it with OpenDaxDeviceEx.
#pragma once

#include <memory>
#include <mutex>

#include "api/objects/has_dll_firmware_info.h"
#include "api/text/text_commands.h"
#include "models/device_port.h"

namespace vyrdax {

class CDaxBaseTextAPI final : public HasDLLFirmwareInfo, public TextAPIClient {
public:
    bool OpenDaxDeviceEx(DaxDevice& record, const OpenRequest& request) override;
    // Opens as OpenDaxDeviceEx does, over a transport that the caller made for the model.
    bool OpenOver(std::shared_ptr<DevicePort> port, std::unique_ptr<cvyrdaxDevice> transport);
    // Closes, and yet gives false.
    bool ClosePort(int32_t& error_count) override;
    DeviceType GetDeviceTypeCode() const override;

    bool ScriptLoad(ByteView script, uint32_t location) override;
    bool ScriptClear(uint32_t location) override;
    bool ScriptStart(uint32_t location) override;
    bool ScriptStop() override;
    bool ScriptStartFBlock(uint16_t index) override;
    bool ScriptStopFBlock(uint16_t index) override;
    std::optional<double> ScriptReadAppSignal(uint32_t index) override;
    // The device takes 32-bit integers: the fraction is dropped.
    bool ScriptWriteAppSignal(uint32_t index, double value) override;

    bool GetHWFirmwareInfo(DaxFirmwareInfo& info) override;
    // Flashes the model's first chip from the bundle. From a callback of an update, of this object or
    // another, it fails at once, touching nothing.
    bool ForceFirmwareUpdate() override;

    // The reply is one line: what has come by its first line end, its 100th byte or the end of a second.
    std::optional<std::string> Exchange(std::string_view line) override;

private:
    bool Send(ByteView request);
    bool AskVersionsInBinary(DaxFirmwareInfo& info);

    // Held over each whole operation, and recursive because the progress callback may call the object.
    mutable std::recursive_mutex mutex_;
    DeviceType type_ = DeviceType::Unknown;
    std::shared_ptr<DevicePort> port_;
    std::unique_ptr<cvyrdaxDevice> transport_;  // null while closed
};

}  // namespace vyrdax
