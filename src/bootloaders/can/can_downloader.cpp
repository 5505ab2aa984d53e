#include "bootloaders/can/can_downloader.h"

#include <algorithm>

#include "bootloaders/can/node_unlock.h"
#include "catalogue/product_names.h"
#include "firmware/images/built_in_images.h"
#include "messages/message_fields.h"
#include "platform/text/serial_number.h"

namespace vyrdax {
namespace {

constexpr uint8_t kAnnounceEnd = 0xFF;
// Flags of an announce.
constexpr uint8_t kInBootloader = 0x01;
constexpr uint8_t kTypeNotGiven = 0x02;
constexpr uint8_t kScriptStopped = 0x04;

using namespace node_service;
constexpr uint8_t kSerialNumber = 0x01;
constexpr uint8_t kParameter0 = 0x00;

constexpr Milliseconds kRestartTime = 500ms;

// The node types, by the chip id that a node announces, and what the bundle holds for them.
struct NodeTypeRow {
    uint8_t chip_id;
    DeviceType type;
    std::string_view display_name;
    std::string_view image;
};

constexpr NodeTypeRow kNodeTypes[] = {
    {chip::kTesselMchip, DeviceType::ZebIO2Tessel, "Zeb-IO2 Tessel", "tessel_mchip.qfx"},
    {chip::kEcu12Mchip, DeviceType::DaxECU12, "daxECU12", "daxecu12_mchip.qfx"},
};

const NodeTypeRow* FindNodeType(uint32_t type) {
    const auto row = std::ranges::find(kNodeTypes, DeviceType{type}, &NodeTypeRow::type);
    return row == std::end(kNodeTypes) ? nullptr : row;
}

uint32_t SerialBase(DeviceType type) {
    const SerialBlock* block = FindSerialBlock(type);
    return block ? SerialNumberFromString(block->first_serial) : 0;
}

// A node's answer to the query, heard on the network, not sent by the device itself.
bool IsAnnounce(const DaxMessage& record, NetworkId network) {
    return (record.status & DAX_STATUS_TRANSMITTED) == 0 && (record.status & DAX_STATUS_EXTENDED_ID) != 0 &&
           GetMessageNetworkId(record) == network && record.dataLength == sizeof record.data &&
           record.data[0] == kAnnounceMarker && record.data[6] == kAnnounceEnd;
}

CanNodeRecord NodeOfAnnounce(const DaxMessage& record) {
    const uint8_t flags = record.data[1];
    const uint8_t chip_id = record.data[7];
    CanNodeRecord node{.can_id = record.arbitrationId,
                       .serial = record.arbitrationId,
                       .application_major = record.data[2],
                       .application_minor = record.data[3],
                       .bootloader_mode = (flags & kInBootloader) != 0,
                       .script_running = (flags & kScriptStopped) == 0,
                       .node_type = 0};
    const auto row = std::ranges::find(kNodeTypes, chip_id, &NodeTypeRow::chip_id);
    if ((flags & kTypeNotGiven) == 0) {
        node.chip_id = chip_id;
        if (row != std::end(kNodeTypes)) {
            node.node_type = static_cast<uint32_t>(row->type);
            node.serial_base = SerialBase(row->type);
        }
    }
    node.known_type = IsScriptableNodeType(node.node_type);
    return node;
}

std::string NodeText(const CanNodeRecord& node) {
    std::string text = GetProductName(DeviceType{node.node_type}, node.serial);
    text += node.HasApplication() ? " App Version " + std::to_string(node.application_major) + "." +
                                        std::to_string(node.application_minor)
                                  : std::string(" No App ");
    if (node.bootloader_mode) text += " - Bootloader Mode";
    if (node.script_running) text += " - Running Brisklet";
    return text;
}

}  // namespace

CDravik3GCANDownloader::CDravik3GCANDownloader() = default;

CDravik3GCANDownloader::~CDravik3GCANDownloader() {
    const Lock lock(mutex_);
    DropChannelAndPipe();
}

CDravik3GCANDownloader& CDravik3GCANDownloader::SetDevice(PipeMaker make_pipe) {
    const Lock lock(mutex_);
    DropChannelAndPipe();
    make_pipe_ = std::move(make_pipe);
    return *this;
}

CDravik3GCANDownloader& CDravik3GCANDownloader::SetNetwork(NetworkId network) {
    const Lock lock(mutex_);
    if (network != network_) DropChannelAndPipe();
    network_ = network;
    return *this;
}

CDravik3GCANDownloader& CDravik3GCANDownloader::SetScriptData(ByteView script) {
    const Lock lock(mutex_);
    script_ = script;
    return *this;
}

CDravik3GCANDownloader& CDravik3GCANDownloader::SelectNode(const DaxDevice& record) {
    const Lock lock(mutex_);
    ClearSelection();
    const auto node = std::ranges::find(nodes_, record.portHandle, &CanNodeRecord::can_id);
    if (node != nodes_.end()) SelectNode(*node);
    return *this;
}

CDravik3GCANDownloader& CDravik3GCANDownloader::SelectNode(const CanNodeRecord& node) {
    const Lock lock(mutex_);
    DropChannelAndPipe();
    node_device_.reset();
    selected_ = node;
    return *this;
}

CDravik3GCANDownloader& CDravik3GCANDownloader::ClearSelection() {
    const Lock lock(mutex_);
    selected_ = {};
    return *this;
}

std::vector<CanNodeRecord> CDravik3GCANDownloader::GetNodes() const {
    const Lock lock(mutex_);
    return nodes_;
}

std::optional<CanNodeRecord> CDravik3GCANDownloader::GetSelectedNode() const {
    const Lock lock(mutex_);
    if (!selected_.IsSelected()) return std::nullopt;
    return selected_;
}

IDravikPipe* CDravik3GCANDownloader::Pipe() {
    if (!pipe_ && make_pipe_) pipe_ = make_pipe_(network_);
    return pipe_.get();
}

CISO15765_2* CDravik3GCANDownloader::Channel(uint32_t can_id) {
    IDravikPipe* pipe = Pipe();
    if (!pipe) return nullptr;
    const CCANBootloadableDevice node(can_id);
    if (!channel_) {
        channel_ = std::make_unique<CISO15765_2>(*pipe, node.GetTransmitId(), node.GetReceiveId());
    } else {
        channel_->SetIds(node.GetTransmitId(), node.GetReceiveId());
    }
    return channel_.get();
}

void CDravik3GCANDownloader::DropChannelAndPipe() {
    channel_.reset();
    channel_open_ = false;
    pipe_.reset();
}

void CDravik3GCANDownloader::CloseChannel() {
    if (channel_) channel_->Close();
    channel_open_ = false;
}

CanNodeStatus CDravik3GCANDownloader::Request(ByteView request, bool keep_open, Milliseconds timeout) {
    CanNodeStatus status = CanNodeStatus::Success;
    if (!channel_open_) {
        channel_open_ = channel_ && channel_->Open();
        if (!channel_open_) status = CanNodeStatus::ChannelNotOpened;
    }
    if (status == CanNodeStatus::Success) {
        reply_.clear();
        channel_->Purge();
        if (!channel_->Transmit(request, timeout)) {
            status = CanNodeStatus::SendFailed;
        } else if (!channel_->Receive(reply_, timeout)) {
            status = CanNodeStatus::NoReply;
        }
    }
    if (!keep_open) CloseChannel();
    return last_request_ = status;
}

CanNodeStatus CDravik3GCANDownloader::JudgeReply(uint8_t expected_code) const {
    if (reply_.empty()) return CanNodeStatus::EmptyReply;
    return reply_[0] == expected_code ? CanNodeStatus::Success : CanNodeStatus::WrongReply;
}

// The scan.

CanNodeStatus CDravik3GCANDownloader::FindNodes() {
    const Lock lock(mutex_);
    nodes_.clear();
    if (!make_pipe_) return CanNodeStatus::NotInitialised;
    IDravikPipe* pipe = Pipe();
    if (!pipe) return CanNodeStatus::NoPipe;
    if (!pipe->Open() || !pipe->Authenticate()) {
        pipe->Close();
        return CanNodeStatus::CannotOpen;
    }

    Poll();
    pipe->Transmit(NodeQueryFrame());
    CollectAnnounces();
    for (CanNodeRecord& node : nodes_) {
        AskSerialAndParameter(node);
        node.text = NodeText(node);
    }
    pipe->Close();
    std::ranges::stable_sort(nodes_, {}, [](const CanNodeRecord& node) { return int32_t(node.can_id); });
    return CanNodeStatus::Success;
}

// Polls without a rest, so that a node's answer is not left to wait behind a sleep.
void CDravik3GCANDownloader::CollectAnnounces() {
    const Deadline deadline(kScanTime);
    while (!deadline.Expired()) {
        for (const DaxMessage& record : Poll()) {
            if (IsAnnounce(record, network_)) nodes_.push_back(NodeOfAnnounce(record));
        }
    }
}

void CDravik3GCANDownloader::AskSerialAndParameter(CanNodeRecord& node) {
    node.serial = node.can_id + node.serial_base;
    node.parameter0 = 0;
    if (!Channel(node.can_id)) return;
    const auto ask = [&](uint8_t what) -> std::optional<uint32_t> {
        const uint8_t request[] = {kAskValue, what};
        if (Request(request, /*keep_open=*/false, kQuickRequest) != CanNodeStatus::Success)
            return std::nullopt;
        ByteReader reply(reply_);
        if (reply.U8() != kAskValue + kPositiveReply || reply.U8() != what) return std::nullopt;
        return reply.U32Le();
    };
    if (const auto serial = ask(kSerialNumber)) node.serial = *serial;
    if (const auto value = ask(kParameter0)) node.parameter0 = *value;
}

const std::vector<DaxMessage>& CDravik3GCANDownloader::Poll() {
    pipe_->ClearMessages();
    pipe_->ReadMessages();
    return pipe_->GetMessages();
}

// Firmware.

int CDravik3GCANDownloader::ForceNodeFirmwareUpdate(IUpdateDialogBox* dialog) {
    const Lock lock(mutex_);
    if (!selected_.IsSelected() || !EnterNodeBootloader()) return -1;
    const auto manager = MakeFlashChain(dialog, {});
    return manager && FalseOnThrow([&] { return manager->Flash(/*validate_and_run=*/true); }) ? 0 : -1;
}

int CDravik3GCANDownloader::UpdateNodeFirmwareFromFile(IUpdateDialogBox* dialog,
                                                       const std::string& image_path,
                                                       const FlashCallbacks& callbacks) {
    const Lock lock(mutex_);
    if (!selected_.IsSelected() || !EnterNodeBootloader()) return -1;
    const auto manager = MakeFlashChain(dialog, image_path);
    return manager && FalseOnThrow([&] { return manager->FlashWithCallbacks(true, callbacks); }) ? 0 : -1;
}

int CDravik3GCANDownloader::RunNodeApplication() {
    const Lock lock(mutex_);
    if (!selected_.IsSelected() || !selected_.bootloader_mode) return -2;
    const auto manager = MakeFlashChain(nullptr, {});
    bool needs_flash = false;
    const bool running = manager && FalseOnThrow([&] {
                             return manager->EnsureConnected() && manager->ValidateAndRun(needs_flash);
                         });
    return running ? 0 : -2;
}

bool CDravik3GCANDownloader::UpdateNodeIfNeeded() {
    const Lock lock(mutex_);
    if (!selected_.IsSelected() || !selected_.bootloader_mode) return false;
    const auto manager = MakeFlashChain(nullptr, {});
    return manager && FalseOnThrow([&] { return manager->UpdateIfNeeded(); });
}

// A node that runs its application is unlocked into its bootloader, and the network scanned again. False
// only when the unlock key is missing from the options.
bool CDravik3GCANDownloader::EnterNodeBootloader() {
    if (selected_.bootloader_mode || !selected_.known_type) return true;
    if (!Channel(selected_.can_id)) return true;

    const uint8_t challenge_request[] = {kUnlockChallenge};
    const CanNodeStatus asked = Request(challenge_request, /*keep_open=*/true, kRequestTimeout);
    ByteReader reply(reply_);
    const bool challenged =
        asked == CanNodeStatus::Success && reply.U8() == kUnlockChallenge + kPositiveReply;
    const auto challenge = reply.Record<NodeUnlockBytes>();
    const auto answer = challenged && challenge ? AnswerNodeChallenge(*challenge) : std::nullopt;
    if (!answer) {
        // Nothing else may read the pipe while the channel listens.
        CloseChannel();
        if (challenged && challenge) return false;
    } else {
        const uint8_t answer_request[] = {kUnlockAnswer, (*answer)[0], (*answer)[1]};
        Request(answer_request, /*keep_open=*/false, kRequestTimeout);
    }
    if (last_request_ == CanNodeStatus::NoReply) SleepFor(kRestartTime);
    FindNodes();
    return true;
}

std::unique_ptr<CDravik3GBootloaderManager> CDravik3GCANDownloader::MakeFlashChain(
    IUpdateDialogBox* dialog, const std::string& image_path) {
    IDravikPipe* pipe = Pipe();
    if (!pipe) return nullptr;
    if (!node_device_) node_device_ = std::make_unique<CCANBootloadableDevice>(selected_.can_id);

    std::string display_name;
    std::string image = image_path;
    if (image.empty()) {
        const NodeTypeRow* row = FindNodeType(selected_.node_type);
        if (!row) return nullptr;
        display_name = row->display_name;
        image = std::string(BuiltInImageMarker).append(row->image);
    }
    auto transport = std::make_unique<CDravikMendoBootLoaderCANTransportLayer>(*pipe, node_device_.get());
    auto bootloader =
        std::make_unique<CDravikMendoBootLoader>(std::move(transport), &exception_sink_, selected_.chip_id);
    return std::make_unique<CDravik3GBootloaderManager>(display_name, std::move(bootloader), image, dialog);
}

CanNodeStatus CDravik3GCANDownloader::CheckNodeType(uint32_t type, uint32_t& result) {
    if (!IsScriptableNodeType(type)) return CanNodeStatus::WrongNodeType;
    result = 0;
    return CanNodeStatus::Success;
}

}  // namespace vyrdax
