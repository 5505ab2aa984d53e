// A device that listens on a TCP port and answers the multicast-DNS question for it.
#include <list>
#include <stdexcept>

#include "platform/text/serial_number.h"
#include "sim/environment.h"
#include "sim/links/stream_link.h"
#include "sim/network/dns_answers.h"
#include "sim/network/network_offer.h"
#include "sim/network/private_network.h"

namespace vyrdax::sim {
namespace {

class TcpOffer final : public NetworkOffer {
public:
    // On the devices' side.
    explicit TcpOffer(Device& device) : device_(device) {
        const os::IpAddressRow adapter = AdapterAddress(kDeviceAdapter);
        if (!listener_.Bind({adapter.address}) || !listener_.Listen() ||
            !JoinMdnsGroup(responder_, adapter)) {
            throw std::runtime_error("cannot open the device's sockets");
        }
        announcement_ = {SerialNumberToString(device.SerialNumber()), listener_.GetLocalAddress().value()};
        Start({&listener_.Descriptor(), &responder_.Descriptor()});
    }
    ~TcpOffer() override { Stop(); }

private:
    void Serve() override {
        std::array<uint8_t, 1500> datagram;
        while (const auto size = responder_.Receive(datagram)) {
            if (AsksForDevices(ByteView(datagram).first(*size)) && device_.IsPresent()) {
                responder_.SendTo(announcement_.Response(), kMdnsGroup);
            }
        }
        while (auto socket = listener_.Accept()) {
            socket->SetNoDelay();
            links_.remove_if([](const StreamLink& link) { return link.HasEnded(); });
            links_.emplace_back(device_, socket->TakeDescriptor());
        }
    }

    bool AsksForDevices(ByteView packet) const {
        size_t offset = sizeof DnsQuestion().header;
        return ByteReader(packet).Skip(4).U16Be() > 0 && ReadName(packet, offset) == announcement_.service &&
               ByteReader(packet).Skip(offset).U16Be() == static_cast<uint16_t>(DnsType::Ptr);
    }

    Device& device_;
    os::SocketHandle listener_{os::SocketType::Tcp};
    os::SocketHandle responder_{os::SocketType::Udp};
    Announcement announcement_;
    std::list<StreamLink> links_;
};

}  // namespace

std::unique_ptr<Offer> OfferOverTcp(Simulator&, Device& device) {
    if (!device.Port().SupportsTcpConnection()) throw std::invalid_argument("this model has no TCP link");
    std::unique_ptr<Offer> offer;
    OnDeviceSide([&] { offer = std::make_unique<TcpOffer>(device); });
    SetOption("UseDeviceServer", "0");
    SetOption("DiscoverOnEthernet", "1");
    SetOption("DiscoverForTCP", "1");
    return offer;
}

}  // namespace vyrdax::sim
