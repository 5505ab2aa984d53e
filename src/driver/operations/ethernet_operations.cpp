#include "driver/operations/ethernet_operations.h"

#include <algorithm>

#include "driver/operations/request.h"
#include "platform/os/network_services.h"
#include "platform/os/socket.h"

namespace vyrdax {
namespace {

constexpr Milliseconds kPhyWait = 2000ms;
constexpr size_t kImagePiece = 4096;

// Writes the image in pieces, each led by its total size and its offset.
bool WriteImage(cvyrDravik& driver, ExtendedCommand command, ByteView prefix, ByteView image,
                Milliseconds timeout) {
    for (size_t offset = 0; offset < image.size(); offset += kImagePiece) {
        ByteWriter data;
        data.Append(prefix).U32Le(static_cast<uint32_t>(image.size())).U32Le(static_cast<uint32_t>(offset));
        data.Append(image.subspan(offset, std::min(kImagePiece, image.size() - offset)));
        if (!Ask(driver, command, data.View(), {.timeout = timeout})) return false;
    }
    return !image.empty();
}

// The port of the open device when its model has the PHY, else null. Taken once, so that an operation keeps
// to the port it checked even when a reopen replaces it meanwhile.
std::shared_ptr<DevicePort> PortWithPhy(cvyrDravik& driver, uint8_t phy) {
    auto port = driver.GetDevicePort();
    return port && phy < port->GetPhyCount() ? port : nullptr;
}

}  // namespace

std::optional<uint32_t> GetPhyFwVersion(cvyrDravik& driver, uint8_t phy, uint32_t& status) {
    status = DAX_PHY_NO_SUCH_PHY;
    if (!PortWithPhy(driver, phy)) return std::nullopt;
    const auto version =
        driver.Commands().Request(ExtendedCommand::PhyVersion, ByteWriter().U8(phy).View()).Read().U32Le();
    status = version ? DAX_PHY_OK : DAX_PHY_FAILED;
    return version;
}

bool FlashPhyFirmware(cvyrDravik& driver, uint8_t phy, ByteView image, uint32_t& status) {
    status = DAX_PHY_NO_SUCH_PHY;
    const auto port = PortWithPhy(driver, phy);
    if (!port) return false;
    status = DAX_PHY_IMAGE_TOO_LARGE;
    if (image.size() > port->GetPhyFirmwareMaxSize(phy)) return false;
    const bool flashed =
        WriteImage(driver, ExtendedCommand::PhyFlash, ByteWriter().U8(phy).View(), image, kPhyWait);
    status = flashed ? DAX_PHY_OK : DAX_PHY_FAILED;
    return flashed;
}

std::optional<size_t> ReadOtteryFirmware(cvyrDravik& driver, MutableByteView image, Milliseconds timeout) {
    size_t read = 0;
    while (read < image.size()) {
        const auto wanted = static_cast<uint32_t>(std::min(kImagePiece, image.size() - read));
        const Answer answer = driver.Commands().Request(
            ExtendedCommand::OtteryRead, ByteWriter().U32Le(static_cast<uint32_t>(read)).U32Le(wanted).View(),
            {.timeout = timeout});
        if (!answer.Ok() || answer.data.size() > wanted) return std::nullopt;
        read += CopyBytes(answer.data, image.subspan(read));
        if (answer.data.size() < wanted) break;  // the end of the image
    }
    return read;
}

bool WriteOtteryFirmware(cvyrDravik& driver, ByteView image, Milliseconds timeout) {
    return WriteImage(driver, ExtendedCommand::OtteryWrite, {}, image, timeout);
}

bool ReadWritePHYSettings(cvyrDravik& driver, std::span<DaxPhyAccess> accesses) {
    if (accesses.empty() || accesses.size() > DAX_MAX_PHY_ACCESSES) return false;
    ByteWriter data;
    data.U16Le(static_cast<uint16_t>(accesses.size()));
    for (const DaxPhyAccess& access : accesses) data.Append(BytesOf(access));

    const Answer answer =
        driver.Commands().Request(ExtendedCommand::PhyAccess, data.View(), {.timeout = kPhyWait});
    ByteReader reader = answer.Read();
    std::vector<DaxPhyAccess> done(accesses.size());
    for (DaxPhyAccess& access : done) access = reader.Record<DaxPhyAccess>().value_or(DaxPhyAccess{});
    if (!answer.Ok() || !reader.Ok()) return false;
    for (size_t i = 0; i < accesses.size(); ++i) {
        if (!accesses[i].write) accesses[i].value = done[i].value;
    }
    return true;
}

std::optional<DaxGptpStatus> GetGPTPStatus(cvyrDravik& driver) {
    return driver.Commands().Request(ExtendedCommand::GptpStatus).Read().Record<DaxGptpStatus>();
}

bool StartDHCPServer(cvyrDravik& driver, NetworkId network_id, const DhcpServerRequest& request) {
    ByteWriter data;
    data.U16Le(static_cast<uint16_t>(network_id));
    for (const std::string_view text : {request.server_address, request.netmask, request.gateway,
                                        request.first_address, request.last_address}) {
        const auto address = os::ParseIpv4(text);
        if (!address) return false;
        data.Append(*address);
    }
    data.U8(request.replace).U32Le(static_cast<uint32_t>(request.lease.count()));
    return Ask(driver, ExtendedCommand::StartDhcpServer, data.View());
}

bool StopDHCPServer(cvyrDravik& driver, NetworkId network_id) {
    return Ask(driver, ExtendedCommand::StopDhcpServer,
               ByteWriter().U16Le(static_cast<uint16_t>(network_id)).View());
}

bool WriteMACsecConfig(cvyrDravik& driver, const DaxMacsecConfig& config, NetworkId network_id) {
    const auto port = driver.GetDevicePort();
    const uint32_t index = port ? port->GetMacsecPortIndex(network_id) : kNoMacsecPort;
    if (index == kNoMacsecPort) return false;
    return Ask(driver, ExtendedCommand::MacsecConfig,
               ByteWriter().U8(static_cast<uint8_t>(index)).Append(BytesOf(config)).View());
}

bool EnableDOIPLine(cvyrDravik& driver, bool on) {
    return Ask(driver, ExtendedCommand::DoipLine, ByteWriter().U8(on).View());
}

std::optional<DaxAdapterInfo> GetMiniportAdapterInfo(cvyrDravik& driver) {
    const MacBytes mac = driver.Info().GetMainMacAddress();
    if (std::ranges::all_of(mac, [](uint8_t byte) { return byte == 0; })) return std::nullopt;
    const auto adapters = os::ListNetworkAdapters();
    if (!adapters) return std::nullopt;
    const auto adapter = std::ranges::find_if(*adapters, [&](const os::NetworkAdapter& candidate) {
        return std::ranges::equal(candidate.mac, mac);
    });
    if (adapter == adapters->end()) return std::nullopt;
    DaxAdapterInfo info{.interfaceIndex = adapter->index};
    std::ranges::copy(adapter->mac, info.macAddress);
    adapter->name.copy(info.name, sizeof info.name - 1);
    return info;
}

}  // namespace vyrdax
