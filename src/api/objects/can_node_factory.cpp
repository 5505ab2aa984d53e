#include "api/objects/can_node_factory.h"

#include "api/objects/can_node.h"
#include "bootloaders/can/can_downloader.h"
#include "driver/dravik.h"

namespace vyrdax {
namespace {

constexpr uint32_t kNodeClientLimit = 0x7FFFFFFF;
constexpr uint32_t kScriptRunning = 0x1;
constexpr uint32_t kInBootloader = 0x2;

// Only the first 32 bytes are the node's: the rest of the record keeps what the host put there.
void FillRecord(const CanNodeRecord& node, DaxDevice& record) {
    record.deviceType = node.node_type;
    record.portHandle = node.can_id;
    record.clientCount = 0;
    record.serialNumber = node.serial;
    record.clientLimit = kNodeClientLimit;
    record.firmwareMajor = node.application_major;
    record.firmwareMinor = node.application_minor;
    record.statusFlag =
        (node.bootloader_mode ? kInBootloader : 0) | (node.script_running ? kScriptRunning : 0);
}

}  // namespace

std::optional<size_t> CDaxBaseCANNodeFactory::Find(const TypeSet&, std::span<DaxDevice> records,
                                                   const DaxNodeOptions* node) {
    const auto parent = parent_.lock();
    if (!parent || !node) return std::nullopt;

    CDravik3GCANDownloader downloader;
    downloader.SetNetwork(node->networkId).SetDevice(PipesOver(parent_));
    if (const CanNodeStatus status = downloader.FindNodes(); status != CanNodeStatus::Success) {
        parent->SetLastAPIError(ErrorOfStatus(status));
        return std::nullopt;
    }
    const auto nodes = downloader.GetNodes();
    const size_t count = std::min(nodes.size(), records.size());
    for (size_t i = 0; i < count; ++i) FillRecord(nodes[i], records[i]);
    return count;
}

std::unique_ptr<IDaxBase> CDaxBaseCANNodeFactory::Create(const DaxDevice*) {
    return std::make_unique<CDaxBaseCAN>(parent_);
}

}  // namespace vyrdax
