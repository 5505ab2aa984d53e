// The kinds of link that put a device on the USB. Each turns the device service off, and throws
// std::invalid_argument for a model that has no such link.
#pragma once

#include "sim/links/link_kinds.h"
#include "sim/usb/sysfs_entry.h"

namespace vyrdax::sim {

// How the device appears under this kind of driver.
UsbIdentity UsbIdentityOf(const Device& device, os::UsbDriver driver);

std::unique_ptr<Offer> OfferOnComPort(Simulator& simulator, Device& device);
std::unique_ptr<Offer> OfferThroughD2xx(Simulator& simulator, Device& device);
std::unique_ptr<Offer> OfferThroughD3xx(Simulator& simulator, Device& device);

}  // namespace vyrdax::sim
