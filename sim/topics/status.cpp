#include "sim/topics/status.h"

#include "models/model.h"
#include "platform/text/serial_number.h"
#include "sim/application.h"
#include "sim/topics/identity.h"
#include "sim/topics/versions.h"

namespace vyrdax::sim {
namespace {

// The ordinary ports before the automotive ones. A model that lists no networks has one port.
std::vector<NetworkId> EthernetPorts(const DevicePort& port) {
    if (port.GetSupportedNetworks().empty()) return {DAX_NETWORK_ETHERNET};
    std::vector<NetworkId> ports;
    for (const NetworkType type : {NetworkType::Ethernet, NetworkType::AutomotiveEthernet}) {
        for (const NetworkDefinition& network : DefaultNetworkDefinitions::Instance().All()) {
            if (network.type == type && port.GetSupportedNetworks().contains(network.device_index)) {
                ports.push_back(network.id);
            }
        }
    }
    return ports;
}

// The model's flags, all clear; an entry with its link up for each of the first Ethernet ports, if the model
// reports any; and a spare byte.
Bytes HealthyReport(const DevicePort& port) {
    constexpr size_t kReportedPorts = 3;
    const StatusLayout& layout = port.GetModel().status;
    std::vector<NetworkId> ports = EthernetPorts(port);
    ports.resize(std::min(ports.size(), layout.max_entries != 0 ? kReportedPorts : 0));

    ByteWriter report;
    report.Fill(static_cast<size_t>(layout.flags));
    for (const NetworkId id : ports)
        report.Append(BytesOf(NetworkStatusEntry{static_cast<uint16_t>(id), 1, 1}));
    return report.U8(0).Take();
}

}  // namespace

Status::Status(Device& device) : report(HealthyReport(device.Port())), device_(device) {
    block.serial_number = device.SerialNumber();
    block.pcb_serial = "SIM" + SerialNumberToString(device.SerialNumber());
    block.main_mac = device.Get<Identity>()->mac_addresses.front().address;

    const auto application = device.Get<Application>();
    application->On(Command::StatusBlock, [this](const Request& request) {
        block.firmware = device_.Get<Versions>()->MainVersion();
        request.Reply(block.Encode());
    });
    application->On(Command::DeviceStatus, [this](const Request& request) { request.Reply(report); });
}

void Status::AnnounceReport() {
    device_.Send(EncodeReply(Command::DeviceStatus, report));
}

void Status::AnnounceError(int32_t error_code) {
    device_.Send(EncodeErrorReport(error_code));
}

}  // namespace vyrdax::sim
