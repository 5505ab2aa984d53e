#include "sim/usb/usb_offers.h"

#include <stdexcept>

#include "discovery/finders/finder_table.h"
#include "models/model_transport.h"
#include "models/usb_latency.h"
#include "platform/text/serial_number.h"
#include "sim/environment.h"
#include "sim/quarrin/quarrin_link.h"
#include "sim/usb/bridge_nodes.h"
#include "sim/usb/usb_link.h"
#include "transports/usb/d2xx_interface.h"
#include "transports/usb/d3xx_interface.h"

namespace vyrdax::sim {
namespace {

void RequireLink(const Device& device, LinkType link) {
    const DaxDevice record = {.flags = link == LinkType::Usb3 ? uint32_t{DAX_DEVICE_USB3} : 0};
    if (ChooseLink(device.Port().GetModel().links, record) != link) {
        throw std::invalid_argument("the model does not have this link");
    }
}

std::unique_ptr<Offer> Plug(std::unique_ptr<UsbLink> link) {
    SetOption("UseDeviceServer", "0");
    link->Start();
    return link;
}

}  // namespace

UsbIdentity UsbIdentityOf(const Device& device, os::UsbDriver driver) {
    UsbIdentity identity = {.product_id = UsbProductIdOfType({ToCode(device.Type())}),
                            .serial_text = SerialNumberToString(device.SerialNumber()),
                            .driver = driver};
    for (const Finder& finder : Finders()) {
        if (finder.is_ethernet || !finder.OwnsSerial(device.SerialNumber())) continue;
        identity.product_id = finder.usb_pid;
        break;
    }
    return identity;
}

std::unique_ptr<Offer> OfferOnComPort(Simulator& /*simulator*/, Device& device) {
    if (device.Port().GetModel().links.otherwise == LinkType::QuarrinUsb)
        return Plug(std::make_unique<QuarrinLink>(device));
    RequireLink(device, LinkType::ComPort);
    return Plug(std::make_unique<UsbLink>(device, UsbIdentityOf(device, os::UsbDriver::VirtualCom)));
}

std::unique_ptr<Offer> OfferThroughD2xx(Simulator& /*simulator*/, Device& device) {
    RequireLink(device, LinkType::Usb2);
    LoadStandIn(d2xx::kLibraryName);
    const UsbIdentity identity = UsbIdentityOf(device, os::UsbDriver::SerialBridge);
    return Plug(std::make_unique<UsbLink>(device, identity, D2xxNode(identity.serial_text)));
}

std::unique_ptr<Offer> OfferThroughD3xx(Simulator& /*simulator*/, Device& device) {
    RequireLink(device, LinkType::Usb3);
    LoadStandIn(d3xx::kLibraryName);
    const UsbIdentity identity = UsbIdentityOf(device, os::UsbDriver::Composite);
    return Plug(std::make_unique<UsbLink>(device, identity, D3xxNode(identity.serial_text)));
}

}  // namespace vyrdax::sim
