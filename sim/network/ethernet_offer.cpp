// A device on the veth pair that speaks raw Ethernet frames.
#include <stdexcept>

#include "catalogue/errors.h"
#include "messages/wire/frame.h"
#include "models/model_transport.h"
#include "platform/os/packet_capture.h"
#include "platform/text/serial_number.h"
#include "sim/device.h"
#include "sim/environment.h"
#include "sim/network/network_offer.h"
#include "sim/network/private_network.h"
#include "sim/topics/identity.h"
#include "transports/ethernet/frames/discovery_frames.h"
#include "transports/ethernet/frames/message_joiner.h"

namespace vyrdax::sim {
namespace {

constexpr size_t kMaxMessageSize = 16 * 1024;
// The frames waiting in the device's buffer beyond which it asks the host to pause, and below which it lets
// it go on. The buffer holds some ten thousand full frames.
constexpr uint32_t kPauseAbove = 512;
constexpr uint32_t kGoOnBelow = 128;
constexpr uint32_t kLookEvery = 32;

// There are no connections: it answers the host that spoke to it last.
//
// The buffer of its capture handle stands for the device's own. While much waits there it asks the host to
// pause, in each frame that it sends; and when the buffer has overflowed it reports the frames that it lost.
class EthernetOffer final : public NetworkOffer, Link {
public:
    // On the devices' side.
    explicit EthernetOffer(Device& device)
        : device_(device),
          capture_(os::CaptureHandle::Open(
              kDeviceAdapter, {.snapshot_length = 2048, .buffer_size = 16 << 20, .incoming_only = true})) {
        if (!capture_) throw std::runtime_error("cannot capture on the veth pair; is libpcap installed?");
        device_.Attach(*this);
        Start({&capture_->Descriptor()});
    }

    ~EthernetOffer() override {
        Stop();
        device_.Detach(*this);
    }

private:
    void Serve() override {
        os::CapturedFrame captured{};
        while (capture_->Next(captured) == os::CaptureHandle::Outcome::Frame) {
            if (++read_ % kLookEvery == 0) WatchBuffer(false);
            const auto frame = ParseDeviceFrame(captured.bytes);
            if (!frame || frame->header.ether_type != kEtherTypeToDevice) continue;
            if (frame->header.destination == kBroadcastMac)
                AnswerSearch(captured.bytes, frame->header.source);
            if (frame->header.destination == mac_) Receive(*frame);
        }
        WatchBuffer(true);
    }

    // The counts take in whatever the handle was handed and never gave out, so the frames waiting are taken
    // to be none whenever the handle has just run dry.
    void WatchBuffer(bool empty) {
        const auto counts = capture_->GetCounts();
        if (!counts) return;
        const uint32_t unread = counts->received - counts->dropped - read_;
        if (empty) unseen_ = unread;
        const uint32_t waiting = unread - unseen_;

        const Device::Guard guard(device_);
        if (counts->dropped != dropped_) {
            dropped_ = counts->dropped;
            device_.Send(EncodeErrorReport(static_cast<int32_t>(Error::DeviceTxBufferOverflow)));
        }
        const bool pause = stalled_ || waiting > (paused_ ? kGoOnBelow : kPauseAbove);
        // The host hears of the change at once, also when the device has nothing else to say.
        if (std::exchange(paused_, pause) != pause && host_) SendMessage(*host_, {});
    }

    void Receive(const DeviceFrame& frame) {
        const size_t size = joiner_.Add(frame, message_).value_or(0);
        const Device::Guard guard(device_);
        host_ = frame.header.source;
        device_.Receive(*this, kMainChannel, ByteView(message_).first(size));
    }

    void AnswerSearch(ByteView request, const MacBytes& asker) {
        const Device::Guard guard(device_);
        if (!device_.IsPresent()) return;
        if (std::ranges::equal(request, BuildIdentifyRequest())) {
            const std::string text = SerialNumberToString(device_.SerialNumber());
            SendMessage(kBroadcastMac,
                        ByteWriter().U8(1).U8(1).Fill(13).Append(Bytes(text.rbegin(), text.rend())).View());
        } else if (std::ranges::equal(request, BuildSerialNumberRequest(asker))) {
            SendMessage(asker, EncodeReply(Command::Identity,
                                           ByteWriter().U64Le(device_.Get<Identity>()->identity).View()));
        }
    }

    void Send(Channel channel, ByteView bytes) override {
        if (channel != kMainChannel || !host_) return;
        for (size_t at = 0; at < bytes.size(); at += kMaxMessageSize) {
            SendMessage(*host_, bytes.subspan(at, std::min(kMaxMessageSize, bytes.size() - at)));
        }
    }

    void SendMessage(const MacBytes& to, ByteView message) {
        const DeviceEthernetFrameHeader header{
            .destination = to,
            .source = mac_,
            .ether_type = kEtherTypeToHost,
            .sequence = sequence_++,
            .flags = paused_ ? DeviceEthernetFrameHeader::kPauseRequest : uint8_t{0}};
        for (const Bytes& frame : BuildMessageFrames(header, message)) capture_->Send(frame);
    }

    // A device that stops reading holds the host back, as it would when its buffer filled.
    void SetStalled(bool stalled) override {
        stalled_ = stalled;
        if (stalled && !std::exchange(paused_, true) && host_) SendMessage(*host_, {});
        Hold(stalled);
    }

    Device& device_;
    const MacBytes mac_ = MakersMac(device_.SerialNumber());
    const std::unique_ptr<os::CaptureHandle> capture_;
    MessageJoiner joiner_;
    Bytes message_ = Bytes(UINT16_MAX);
    // Under the device's lock.
    std::optional<MacBytes> host_;
    uint16_t sequence_ = 0;
    bool paused_ = false;
    bool stalled_ = false;
    uint32_t dropped_ = 0;
    // On the serving thread. Both count on from 2^32 - 1 to 0, as the handle's counts do.
    uint32_t read_ = 0;
    uint32_t unseen_ = 0;
};

}  // namespace

std::unique_ptr<Offer> OfferOnEthernet(Simulator&, Device& device) {
    if (ChooseLink(device.Port().GetModel().links, {.networkAttached = 1}) != LinkType::RawEthernet) {
        throw std::invalid_argument("this model has no raw-Ethernet link");
    }
    std::unique_ptr<Offer> offer;
    OnDeviceSide([&] { offer = std::make_unique<EthernetOffer>(device); });
    SetOption("UseDeviceServer", "0");
    SetOption("DiscoverOnEthernet", "1");
    return offer;
}

}  // namespace vyrdax::sim
