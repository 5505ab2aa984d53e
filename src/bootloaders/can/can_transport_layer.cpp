#include "bootloaders/can/can_transport_layer.h"

#include "bootloaders/can/can_node.h"
#include "platform/text/format.h"
#include "platform/text/serial_number.h"
#include "protocols/iso15765/frames.h"

namespace vyrdax {
namespace {

constexpr uint8_t kPadByte = 0x55;
constexpr size_t kReplyHeader = 3;
constexpr uint32_t kQueryId = 0x1FFFFFFF;
constexpr uint8_t kBootloaderFlags = 0xF8;
// How long the finder listens after its query.
constexpr Milliseconds kAnswerTime = 100ms;

}  // namespace

std::string CCANBootloadableDevice::GetDescription() const {
    return Format("CAN 3G Device: %x", can_id_);
}

std::string CCANBootloadableDevice::GetSerialNumberText() const {
    return SerialNumberToString(can_id_);
}

CDravikMendoBootLoaderCANTransportLayer::CDravikMendoBootLoaderCANTransportLayer(
    IDravikPipe& pipe, const CCANBootloadableDevice* node)
    : node_(node), channel_(pipe, node ? node->GetTransmitId() : 0, node ? node->GetReceiveId() : 0) {}

// A reply that came too late for its request must not pass for the answer to this one.
bool CDravikMendoBootLoaderCANTransportLayer::Send(const TxFrame& frame, Milliseconds timeout) {
    channel_.Purge();
    ByteWriter message;
    message.U8(static_cast<uint8_t>(frame.GetFrameId())).Append(frame.GetData());
    if (frame.GetLength() % 2 != 0) message.U8(kPadByte);
    return channel_.Transmit(message.View(), timeout);
}

bool CDravikMendoBootLoaderCANTransportLayer::Open() {
    if (!node_) return false;
    channel_.SetIds(node_->GetTransmitId(), node_->GetReceiveId());
    return channel_.Open();
}

TransactResult CDravikMendoBootLoaderCANTransportLayer::Receive(BootloaderResponse& response,
                                                                Milliseconds timeout) {
    Bytes message;
    if (!channel_.Receive(message, timeout) || message.size() < kReplyHeader) return TransactResult::NoReply;
    response.start = 0;
    response.code = message[0];
    response.data.assign(message.begin() + kReplyHeader, message.end());
    response.length = static_cast<uint16_t>(response.data.size());
    return response.code == kReplyAccepted ? TransactResult::Accepted : TransactResult::Rejected;
}

DaxMessage NodeQueryFrame() {
    iso15765::FrameBytes bytes;
    bytes.fill(0xFF);
    return iso15765::MakeFrame(kQueryId, bytes);
}

bool CCANBootloadableDeviceFinder::IsBootloaderAnnounce(const DaxMessage& record) {
    return (record.status & DAX_STATUS_ERROR) == 0 && record.dataLength == sizeof record.data &&
           record.data[0] == kAnnounceMarker && (record.data[1] & kBootloaderFlags) == kBootloaderFlags &&
           record.arbitrationId != kQueryId;
}

std::vector<std::unique_ptr<IBootloadableDevice>> CCANBootloadableDeviceFinder::Find() {
    std::vector<std::unique_ptr<IBootloadableDevice>> found;
    if (pipe_.Open() && pipe_.Transmit(NodeQueryFrame())) {
        SleepFor(kAnswerTime);
        if (pipe_.ReadMessages()) {
            for (const DaxMessage& record : pipe_.GetMessages()) {
                if (IsBootloaderAnnounce(record))
                    found.push_back(std::make_unique<CCANBootloadableDevice>(record.arbitrationId));
            }
        }
        pipe_.ClearMessages();
    }
    pipe_.Close();
    return found;
}

}  // namespace vyrdax
