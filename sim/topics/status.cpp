#include "sim/topics/status.h"

#include "platform/text/serial_number.h"
#include "sim/application.h"
#include "sim/topics/identity.h"
#include "sim/topics/versions.h"

namespace vyrdax::sim {
namespace {

// A flag, then an entry for each of the three Ethernet ports with its link up, then a spare byte.
Bytes Talmo3Report() {
    ByteWriter report;
    report.U8(0);
    for (const uint16_t network : {DAX_NETWORK_ETHERNET, DAX_NETWORK_ETHERNET2, DAX_NETWORK_ETHERNET3}) {
        report.Append(BytesOf(NetworkStatusEntry{network, 1, 1}));
    }
    return report.U8(0).Take();
}

}  // namespace

Status::Status(Device& device) : report(Talmo3Report()), device_(device) {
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
