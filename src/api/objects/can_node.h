// CDaxBaseCAN: a node on a CAN network behind an open device, its parent. It borrows the parent's driver
// and does all its work through a CAN node downloader.
//
// Every operation scans the network again and picks the node by its CAN id. Once the parent is freed, every
// operation fails. While one runs, the parent's host receives no records: the node takes them all.
#pragma once

#include <memory>
#include <mutex>

#include "api/objects/has_dll_firmware_info.h"
#include "bootloaders/can/can_downloader.h"

namespace vyrdax {

class cvyrDravik;

// Pipes to a network of the parent, for as long as it lives.
CDravik3GCANDownloader::PipeMaker PipesOver(std::weak_ptr<cvyrDravik> parent);

class CDaxBaseCAN final : public HasDLLFirmwareInfo {
public:
    explicit CDaxBaseCAN(std::weak_ptr<cvyrDravik> parent);

    // Remember only the node and the network of the options; nothing is sent.
    bool OpenDevice(DaxDevice& record, const OpenRequest& request) override;
    bool OpenDaxDeviceEx(DaxDevice& record, const OpenRequest& request) override {
        return OpenDevice(record, request);
    }
    // As an open on network 1.
    bool OpenOnNetworkOne(const DaxDevice& record);
    bool ClosePort(int32_t& error_count) override;

    bool ForceFirmwareUpdate() override;
    bool GetHWFirmwareInfo(DaxFirmwareInfo& info) override;
    bool FlashFirmwareFiles(const ChipUpdateMap& chips, const ChipImagePaths& paths,
                            DaxReflashCallback progress, DaxFlashStatusCallback status) override;
    bool ScriptLoad(ByteView script, uint32_t location) override;
    bool ScriptClear(uint32_t location) override;
    bool ScriptStart(uint32_t) override { return false; }
    bool ScriptStop() override { return false; }
    std::optional<Error> GetLastAPIError() override;

    DeviceType GetDeviceTypeCode() const override;

private:
    using Lock = std::unique_lock<std::mutex>;

    // Scans the network through the parent; null, with the last error set, when that fails.
    std::shared_ptr<cvyrDravik> Prepare();
    bool SelectNode();
    bool EndScript(cvyrDravik& parent, CanNodeStatus status);

    class IgnoredProgress final : public IUpdateProgressCallback {
    public:
        void OnProgress(size_t, size_t) override {}
    };

    const std::weak_ptr<cvyrDravik> parent_;
    mutable std::mutex mutex_;  // one operation at a time; guards all below
    NetworkId network_ = 0;
    DaxDeviceShort node_{};
    CDravik3GCANDownloader downloader_;
    IgnoredProgress progress_;
};

}  // namespace vyrdax
