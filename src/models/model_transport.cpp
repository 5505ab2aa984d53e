// The one place where a link becomes a transport.
#include "models/model_transport.h"

#include <utility>

#include "catalogue/product_names.h"
#include "transports/com/com_device.h"
#include "transports/ethernet/ethernet_device.h"
#include "transports/quarrin/quarrin_usb_device.h"
#include "transports/service/service_device.h"
#include "transports/tcp/tcp_device.h"
#include "transports/usb/d2xx_device.h"
#include "transports/usb/d3xx_device.h"

namespace vyrdax {
namespace {

bool IsMarkedFor(LinkType link, const DaxDevice& record) {
    switch (link) {
        case LinkType::Tcp:
            return IsTcpRecord(record);
        case LinkType::RawEthernet:
            return record.networkAttached != 0;
        case LinkType::Usb3:
            return (record.flags & DAX_DEVICE_USB3) != 0;
        default:
            return false;
    }
}

}  // namespace

LinkType ChooseLink(const LinkRule& rule, const DaxDevice& record) {
    for (const LinkType link : rule.if_marked) {
        if (IsMarkedFor(link, record)) return link;
    }
    return rule.otherwise;
}

std::unique_ptr<cvyrdaxDevice> DevicePort::CreateTransport() const {
    if (model_.links.bypasses_service || !UseDeviceServer()) return CreateModelTransport();
    return std::make_unique<DravikNexd::Device>(record_);
}

// Every transport takes the record's device type and serial number, and what is noted at its link.
std::unique_ptr<cvyrdaxDevice> DevicePort::CreateModelTransport() const {
    switch (ChooseLink(model_.links, record_)) {
        case LinkType::Usb3:
            return std::make_unique<D3xxUsbDevice>(GetSerialNumber(), GetDeviceType(), 1);
        case LinkType::Usb2:
            return std::make_unique<D2xxUSBDevice>(record_.portHandle, GetSerialNumber(), GetDeviceType());
        case LinkType::QuarrinUsb:
            return std::make_unique<QuarrinUsbDevice>(record_.portHandle, GetSerialNumber(), GetDeviceType(),
                                                      record_.interfaceCode);
        case LinkType::ComPort:
            return std::make_unique<CDravik3GUSBDevice>(record_.portHandle, GetSerialNumber(),
                                                        GetDeviceType());
        case LinkType::Tcp:
            return std::make_unique<DravikTCPDevice>(record_);
        case LinkType::RawEthernet:
            return std::make_unique<CDravikEthernetDevice>(record_);
        case LinkType::None:
            break;
    }
    return nullptr;
}

void DevicePort::SetTransport(std::unique_ptr<cvyrdaxDevice> transport) {
    const std::lock_guard lock(mutex_);
    transport_ = transport.get();
    // Closing the previous one may take time; as the argument, it ends after the lock.
    std::swap(owned_transport_, transport);
}

void DevicePort::SetTransport(cvyrdaxDevice& transport) {
    const std::lock_guard lock(mutex_);
    transport_ = &transport;
}

cvyrdaxDevice* DevicePort::GetTransport() const {
    const std::lock_guard lock(mutex_);
    return transport_;
}

}  // namespace vyrdax
