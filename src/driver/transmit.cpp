// Queueing records and raw commands for the transmit thread.
#include <algorithm>

#include "driver/dravik.h"
#include "messages/message_fields.h"
#include "messages/wire/message_frame.h"

namespace vyrdax {
namespace {

constexpr size_t kMaxTransmitPayload = 1500;
constexpr size_t kMaxCanFdPayload = 64;

// An older number of the first K-line.
constexpr NetworkId kIso9141Alias = 15;

std::optional<Error> FindFault(const DaxMessage& message, uint8_t network_protocol) {
    // Nearly every record, and nothing can be wrong with it.
    if (message.hasExtraData == 0 && GetMessageExtraData(message).length <= sizeof message.data)
        return std::nullopt;

    const size_t length = LongPayload(message, network_protocol).size();
    if (length > kMaxTransmitPayload) return Error::TxFrameTooLong;
    const size_t can_limit = message.protocol == DAX_PROTOCOL_CAN_FD ? kMaxCanFdPayload : sizeof message.data;
    if (!IsEncodable(message, network_protocol) ||
        (network_protocol == DAX_PROTOCOL_CAN && length > can_limit))
        return Error::TxNotSupported;
    return std::nullopt;
}

}  // namespace

bool cvyrDravik::TransmitMessages(std::span<const DaxMessage> messages, NetworkId network_id) {
    size_t sent = 0;
    const bool all_sent = Transmit(messages, network_id, /*pad_can_fd=*/false, sent);
    transmitted_ += static_cast<uint32_t>(sent);
    return all_sent;
}

bool cvyrDravik::TransmitMessagesEx(std::span<const DaxMessage> messages, NetworkId network_id,
                                    uint32_t* tried) {
    size_t sent = 0;
    const bool all_sent = messages.empty() || Transmit(messages, network_id, /*pad_can_fd=*/true, sent);
    transmitted_ += static_cast<uint32_t>(sent);
    if (tried) *tried = static_cast<uint32_t>(all_sent ? sent : sent + 1);
    return all_sent;
}

bool cvyrDravik::OffersNetwork(NetworkId network_id) {
    const NetworkType type = GetNetworkType(network_id);
    if (type == NetworkType::Unknown) return false;
    const auto [channel, plain_id] = SplitNetworkId(network_id);
    // The model lists only the networks of the main unit.
    if (channel != kMainChannel) return channel < commands_.ChannelCount();

    const auto port = GetDevicePort();
    if (!port) return false;
    const auto& offered = port->GetSupportedNetworks();
    return type == NetworkType::Device || offered.empty() ||
           offered.contains(NetworkIdToDeviceIndex(plain_id));
}

bool cvyrDravik::Transmit(std::span<const DaxMessage> messages, NetworkId network_id, bool pad_can_fd,
                          size_t& sent) {
    constexpr std::string_view kFunction = "cvyrDravik::TransmitMessages";
    if (!CheckLink(kFunction)) return false;
    // The link is up during a connect, too, when the port does not know its networks yet.
    if (!connected_) return Fail(Error::CommunicationDisabled);
    if (network_id == kIso9141Alias) network_id = DAX_NETWORK_ISO9141;
    if (!OffersNetwork(network_id)) return Fail(Error::TxNotSupported);

    const uint8_t protocol = DefaultProtocol(GetNetworkType(network_id));
    std::optional<Error> fault;
    size_t good = 0;
    while (good < messages.size() && !(fault = FindFault(messages[good], protocol))) ++good;

    const TransmitFormat format{.network_id = static_cast<uint16_t>(network_id),
                                .default_protocol = protocol,
                                .checksum = transmit_checksum_,
                                .pad_can_fd = pad_can_fd};
    const auto encode_next = [&](MutableByteView room) {
        const size_t size = EncodeTransmit(messages[sent], format, room);
        sent += size != 0;
        return size;
    };
    switch (link_.Queue().Push(SplitNetworkId(network_id).channel, good, TransmitQueue::kRoomTimeout,
                               encode_next)) {
        case TransmitQueue::Result::Queued:
            return !fault || Fail(*fault);
        case TransmitQueue::Result::Full:
            return Fail(Error::TxBufferOverflow);
        case TransmitQueue::Result::Closed:
            break;
    }
    return CheckLink(kFunction) && Fail(Error::SendFailed);
}

bool cvyrDravik::SendRawCmds(const DaxRawCommand& command, uint32_t channel) {
    if (command.length > sizeof command.data) return Fail(Error::TxFrameTooLong);
    return commands_.Send(Command{command.command}, ByteView(command.data, command.length), channel);
}

TxQueueStatus cvyrDravik::GetTxQueueStatus(uint32_t channel) {
    const auto in_transport = link_.WithTransport(
        uint32_t{0}, [](cvyrdaxDevice& transport) { return transport.GetTransmitQueueBytes(); });
    return {.waiting = static_cast<uint32_t>(link_.Queue().Waiting(channel)) + in_transport,
            .capacity = TransmitQueue::kCapacity,
            .in_transport = in_transport};
}

}  // namespace vyrdax
