// The device's Ethernet ports: PHY registers, gPTP, DHCP, MACsec and DoIP, and the PC's adapter that is the
// device.
#pragma once

#include <vyrdax/ethernet.h>

#include <optional>
#include <span>

#include "driver/dravik.h"
#include "driver/operations/operation_requests.h"

namespace vyrdax {

// Writes what was read into the accesses that read. 1 to DAX_MAX_PHY_ACCESSES of them.
bool ReadWritePHYSettings(cvyrDravik& driver, std::span<DaxPhyAccess> accesses);
std::optional<DaxGptpStatus> GetGPTPStatus(cvyrDravik& driver);
// Fails for an address text that is no dotted IPv4 address.
bool StartDHCPServer(cvyrDravik& driver, NetworkId network_id, const DhcpServerRequest& request);
bool StopDHCPServer(cvyrDravik& driver, NetworkId network_id);
// Fails for a network of the model without MACsec.
bool WriteMACsecConfig(cvyrDravik& driver, const DaxMacsecConfig& config, NetworkId network_id);
bool EnableDOIPLine(cvyrDravik& driver, bool on);
// The firmware of the model's PHY with this index. `status` receives a DAX_PHY_* value either way.
std::optional<uint32_t> GetPhyFwVersion(cvyrDravik& driver, uint8_t phy, uint32_t& status);
bool FlashPhyFirmware(cvyrDravik& driver, uint8_t phy, ByteView image, uint32_t& status);

// The firmware of the radio module, read into `image` as far as it holds it, and written. `timeout` is the
// longest wait for each answer.
std::optional<size_t> ReadOtteryFirmware(cvyrDravik& driver, MutableByteView image, Milliseconds timeout);
bool WriteOtteryFirmware(cvyrDravik& driver, ByteView image, Milliseconds timeout);

// The PC's network adapter with the device's main MAC address.
std::optional<DaxAdapterInfo> GetMiniportAdapterInfo(cvyrDravik& driver);

}  // namespace vyrdax
