// CDravik3GCANDownloader: finds the nodes on one CAN network of an open device, and selects, updates and
// scripts one of them.
//
// It reaches the network through a message pipe over the device, and a node through an ISO 15765-2 channel
// on that pipe. While an operation runs it takes every record that the device receives, so the device's
// host sees none of them. Any thread may call it; one operation runs at a time. can_downloader.cpp has the
// scan and the firmware, block_transfer.cpp the scripts, node_settings.cpp the node's settings.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bootloaders/bootloader_exception.h"
#include "bootloaders/can/can_node.h"
#include "bootloaders/can/can_transport_layer.h"
#include "bootloaders/chip/bootloader_manager.h"
#include "catalogue/networks.h"
#include "firmware/display/update_dialog_box.h"
#include "platform/bytes.h"
#include "protocols/dravik_pipe.h"
#include "protocols/iso15765/channel.h"

namespace vyrdax {

// Told how a block transfer goes: after every frame, the data bytes sent so far and the total.
class IUpdateProgressCallback {
public:
    virtual ~IUpdateProgressCallback() = default;
    virtual void OnProgress(size_t sent, size_t total) = 0;
};

class CDravik3GCANDownloader {
public:
    // A pipe to the device's network; null when the device is gone.
    using PipeMaker = std::function<std::unique_ptr<IDravikPipe>(NetworkId network)>;

    static constexpr uint32_t kScriptAddress = 0x1000000;
    static constexpr size_t kBlockDataSize = 1056;
    static constexpr Milliseconds kScanTime = 500ms;
    // Of a node request; the scan's questions have the quick one.
    static constexpr Milliseconds kRequestTimeout = 1000ms;
    static constexpr Milliseconds kQuickRequest = 50ms;
    // Type 11 holds 56 bytes of settings, type 12 358.
    static constexpr size_t kTesselSettingsSize = 56;
    static constexpr size_t kEcu12SettingsSize = 358;

    CDravik3GCANDownloader();
    ~CDravik3GCANDownloader();
    CDravik3GCANDownloader(const CDravik3GCANDownloader&) = delete;
    CDravik3GCANDownloader& operator=(const CDravik3GCANDownloader&) = delete;

    // Setters.

    CDravik3GCANDownloader& SetDevice(PipeMaker make_pipe);
    // A new network gives up the pipe and the channel of the old one.
    CDravik3GCANDownloader& SetNetwork(NetworkId network);
    // Borrowed until the next call.
    CDravik3GCANDownloader& SetScriptData(ByteView script);
    // The node of the last scan whose identifier is the record's port handle; nothing when there is none.
    CDravik3GCANDownloader& SelectNode(const DaxDevice& record);
    CDravik3GCANDownloader& SelectNode(const CanNodeRecord& node);
    CDravik3GCANDownloader& ClearSelection();

    // Scanning.

    // Lists the nodes that answer, sorted by identifier; a node that answers twice is listed twice.
    CanNodeStatus FindNodes();
    // Until the next scan.
    std::vector<CanNodeRecord> GetNodes() const;
    std::optional<CanNodeRecord> GetSelectedNode() const;

    // Firmware: 0, or -1 when the update failed. Both fail at once, sending nothing, without a selection.

    // With the image that the bundle has for the node's type. `dialog` may be null.
    int ForceNodeFirmwareUpdate(IUpdateDialogBox* dialog);
    int UpdateNodeFirmwareFromFile(IUpdateDialogBox* dialog, const std::string& image_path,
                                   const FlashCallbacks& callbacks);
    // For a node in its bootloader: 0 when it validated and started its application, -2 otherwise.
    int RunNodeApplication();
    // For a node in its bootloader: starts its application, after writing the image when it has none.
    bool UpdateNodeIfNeeded();

    // Scripts (block_transfer.cpp). `progress` may be null.

    CanNodeStatus LoadScript(IUpdateProgressCallback* progress);
    CanNodeStatus ClearScript(IUpdateProgressCallback* progress);
    // Writes `data` to the selected node in blocks from `address` on.
    CanNodeStatus WriteBlocks(uint32_t address, ByteView data, IUpdateProgressCallback* progress,
                              uint8_t sequence);

    // The node's settings (node_settings.cpp). No operation of the library uses them.

    // NodeTypeMismatch for a selected node of another type.
    CanNodeStatus ReadNodeSettings(DeviceType type, MutableByteView settings);
    CanNodeStatus WriteNodeSettings(DeviceType type, uint8_t sub, ByteView settings, bool check_type);
    // 1 for a reply shorter than 6 bytes, 2 for one that is no parameter, 3 for another parameter.
    uint32_t ReadNodeParameter(uint32_t can_id, uint8_t parameter, uint32_t& value);
    CanNodeStatus SendNodeCommand();
    // WrongNodeType for a type that takes no script; otherwise `result` becomes 0.
    static CanNodeStatus CheckNodeType(uint32_t type, uint32_t& result);

private:
    using Lock = std::unique_lock<std::recursive_mutex>;

    IDravikPipe* Pipe();
    CISO15765_2* Channel(uint32_t can_id);
    void DropChannelAndPipe();
    // A request and its reply, left in reply_.
    CanNodeStatus Request(ByteView request, bool keep_open, Milliseconds timeout);
    void CloseChannel();
    // The status of a settings request's reply.
    CanNodeStatus JudgeReply(uint8_t expected_code) const;

    void CollectAnnounces();
    void AskSerialAndParameter(CanNodeRecord& node);
    bool EnterNodeBootloader();
    std::unique_ptr<CDravik3GBootloaderManager> MakeFlashChain(IUpdateDialogBox* dialog,
                                                               const std::string& image_path);

    // Block transfer.
    bool AwaitFlowControl(uint32_t can_id);
    std::optional<bool> AwaitBlockReply(uint32_t can_id);
    bool IsFromNode(const DaxMessage& record, uint32_t can_id) const;
    const std::vector<DaxMessage>& Poll();

    class ExceptionSink final : public dravik_3g_bootloader_exception_handler_t {
    public:
        // Errors show only as the update's failed result.
        void HandleException(const CBootloaderException&) override {}
    };

    mutable std::recursive_mutex mutex_;  // guards all below
    ByteView script_;
    std::vector<CanNodeRecord> nodes_;
    ExceptionSink exception_sink_;
    PipeMaker make_pipe_;
    std::unique_ptr<IDravikPipe> pipe_;
    std::unique_ptr<CISO15765_2> channel_;
    std::unique_ptr<CCANBootloadableDevice> node_device_;
    NetworkId network_ = 0;
    CanNodeRecord selected_;
    Bytes reply_;
    bool channel_open_ = false;
    CanNodeStatus last_request_ = CanNodeStatus::Success;
};

}  // namespace vyrdax
