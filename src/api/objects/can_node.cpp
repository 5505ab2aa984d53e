#include "api/objects/can_node.h"

#include <cstdio>

#include "catalogue/device_records.h"
#include "driver/dravik.h"
#include "driver/driver_pipe.h"
#include "firmware/display/update_callbacks.h"
#include "platform/files/file.h"

namespace vyrdax {
namespace {

void SayLine(const std::string& line) {
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

// The path of the highest selected chip, once every selected chip's file has been found.
std::optional<std::string> PathOfHighestChip(const ChipUpdateMap& chips, const ChipImagePaths& paths) {
    std::string path;
    for (const auto& [chip, selected] : chips) {
        if (!selected) continue;
        const auto found = paths.find(chip);
        if (found == paths.end()) {
            SayLine("Key not found in the map: " + std::to_string(chip));
            return std::nullopt;
        }
        path = found->second;
        SayLine("Retrieved path for key " + std::to_string(chip) + ": " + path);
        if (cvyrFile file; !file.Open(path)) {
            SayLine("File does not exist: " + path);
            return std::nullopt;
        }
        SayLine("File exists: " + path);
    }
    return path;
}

}  // namespace

CDravik3GCANDownloader::PipeMaker PipesOver(std::weak_ptr<cvyrDravik> parent) {
    return [parent = std::move(parent)](NetworkId network) {
        return std::make_unique<CDravikPipeOvercvyrDravik>(parent, network);
    };
}

CDaxBaseCAN::CDaxBaseCAN(std::weak_ptr<cvyrDravik> parent) : parent_(std::move(parent)) {}

bool CDaxBaseCAN::OpenDevice(DaxDevice& record, const OpenRequest& request) {
    if (!request.node) return false;
    const Lock lock(mutex_);
    network_ = request.node->networkId;
    node_ = ShortenRecord(record);
    return true;
}

bool CDaxBaseCAN::OpenOnNetworkOne(const DaxDevice& record) {
    const Lock lock(mutex_);
    network_ = 1;
    node_ = ShortenRecord(record);
    return true;
}

bool CDaxBaseCAN::ClosePort(int32_t& error_count) {
    error_count = 0;
    return true;
}

DeviceType CDaxBaseCAN::GetDeviceTypeCode() const {
    const Lock lock(mutex_);
    return DeviceType{node_.deviceType};
}

std::shared_ptr<cvyrDravik> CDaxBaseCAN::Prepare() {
    auto parent = parent_.lock();
    if (!parent) return nullptr;
    downloader_.SetNetwork(network_).SetDevice(PipesOver(parent_));
    if (const CanNodeStatus status = downloader_.FindNodes(); status != CanNodeStatus::Success) {
        parent->SetLastAPIError(ErrorOfStatus(status));
        return nullptr;
    }
    return parent;
}

bool CDaxBaseCAN::SelectNode() {
    downloader_.SelectNode(WidenRecord(node_));
    return downloader_.GetSelectedNode().has_value();
}

bool CDaxBaseCAN::ForceFirmwareUpdate() {
    // From a callback of an update, before the lock, which this node's own update from files holds while it
    // calls back; and the parent may be out of its application for the update that called.
    if (InUpdateCallback()) {
        if (const auto parent = parent_.lock()) parent->SetLastAPIError(Error::BootloaderFailure);
        return false;
    }
    const Lock lock(mutex_);
    const auto parent = Prepare();
    if (!parent) return false;
    SelectNode();
    if (downloader_.ForceNodeFirmwareUpdate(nullptr) == 0) return true;
    parent->SetLastAPIError(Error::Unspecific);
    return false;
}

bool CDaxBaseCAN::GetHWFirmwareInfo(DaxFirmwareInfo& info) {
    const Lock lock(mutex_);
    const auto parent = Prepare();
    if (!parent) return false;
    const auto nodes = downloader_.GetNodes();
    const auto node = std::ranges::find(nodes, node_.portHandle, &CanNodeRecord::can_id);
    if (node == nodes.end()) {
        parent->SetLastAPIError(Error::Unspecific);
        return false;
    }
    info = {.kind = DAX_FIRMWARE_INFO_KIND,
            .applicationMajor = static_cast<uint8_t>(node->application_major),
            .applicationMinor = static_cast<uint8_t>(node->application_minor)};
    return true;
}

bool CDaxBaseCAN::EndScript(cvyrDravik& parent, CanNodeStatus status) {
    if (status == CanNodeStatus::Success) return true;
    parent.SetLastAPIError(ErrorOfStatus(status));
    return false;
}

bool CDaxBaseCAN::ScriptLoad(ByteView script, uint32_t) {
    const Lock lock(mutex_);
    const auto parent = Prepare();
    if (!parent) return false;
    SelectNode();
    return EndScript(*parent, downloader_.SetScriptData(script).LoadScript(&progress_));
}

bool CDaxBaseCAN::ScriptClear(uint32_t) {
    const Lock lock(mutex_);
    const auto parent = Prepare();
    if (!parent) return false;
    SelectNode();
    return EndScript(*parent, downloader_.ClearScript(&progress_));
}

bool CDaxBaseCAN::FlashFirmwareFiles(const ChipUpdateMap& chips, const ChipImagePaths& paths,
                                     DaxReflashCallback progress, DaxFlashStatusCallback status) {
    const auto path = PathOfHighestChip(chips, paths);
    if (!path) return false;
    const Lock lock(mutex_);
    const auto parent = Prepare();
    if (!parent) return false;
    // Without the node the update would go to no one.
    if (!SelectNode()) {
        parent->SetLastAPIError(Error::Unspecific);
        return false;
    }
    FlashCallbacks callbacks;
    if (progress) {
        callbacks.status = [progress](const char16_t* text, uint32_t percent) {
            CallUpdateCallback(progress, text, static_cast<int32_t>(percent));
        };
    }
    if (status)
        callbacks.text = [status](const char* text, bool ok) { CallUpdateCallback(status, text, ok); };
    return downloader_.UpdateNodeFirmwareFromFile(nullptr, *path, callbacks) == 0;
}

std::optional<Error> CDaxBaseCAN::GetLastAPIError() {
    const auto parent = parent_.lock();
    if (!parent) return std::nullopt;
    return parent->GetLastAPIError();
}

}  // namespace vyrdax
