#include "transports/service/service_finder.h"

#include "platform/log/text_log.h"
#include "platform/text/number_parsing.h"
#include "platform/text/serial_number.h"
#include "platform/text/strings.h"
#include "transports/flasher_finder_mutex.h"

namespace vyrdax {
namespace {

using namespace DravikNexd;

constexpr size_t kVersionReplySize = 5;

void Warn(std::string_view text) {
    LogMessage(LogLevel::Warning, "DravikNexdFinder", text);
}

void ReportProblem(std::string_view title, std::string_view text) {
    constexpr uint32_t kProblemCode = 48;
    Logger::Instance().Problems().Add(title, text, kProblemCode, "N/A");
}

// A line of the list: serial number, address and port. The type is 0 for a serial number of no model.
std::optional<DaxDevice> ParseListLine(std::string_view line) {
    const auto fields = SplitString(line, ' ');
    if (fields.size() != 3) return std::nullopt;
    const auto endpoint = ParseEndpoint(fields[1], fields[2]);
    if (!endpoint) return std::nullopt;

    DaxDevice record{};
    record.serialNumber = SerialNumberFromString(fields[0]);
    record.deviceType = ToCode(DeviceTypeFromSerial(record.serialNumber).value_or(DeviceType::Unknown));
    record.clientLimit = 1;
    record.flags = DAX_DEVICE_HELD_BY_SERIAL;
    CopyBytes(endpoint->address, record.ipv4Address);
    record.tcpPort = endpoint->port;
    return record;
}

}  // namespace

DravikNexdFinder::DravikNexdFinder() {
    Connect(ServiceEndpoint());
}

void DravikNexdFinder::Connect(const os::SocketAddress& endpoint) {
    endpoint_ = endpoint;
    socket_.reset();
    os::SocketHandle socket(os::SocketType::Udp);
    if (!socket.Bind({os::kLoopback})) {
        Warn("Failed to bind UDP socket; dravik Nexd device discovery will be unavailable");
    } else if (!socket.Connect(endpoint)) {
        Warn("Failed to connect to dravik Nexd; verify that the Nexd service is running");
    } else {
        socket_ = std::move(socket);
    }
}

bool DravikNexdFinder::CheckVersion() {
    const auto version = Exchange(*socket_, "version", kVersionReplySize);
    const bool was_lost = std::exchange(contact_lost_, !version);
    if (!version) {
        if (!was_lost) {
            ReportProblem("Lost contact with hardware server",
                          "Unable to contact service. Make sure it is installed and running.");
        }
        return false;
    }
    if (was_lost) ReportProblem("Restored contact with hardware server", "");
    if (StringToInt(*version, 0) >= kProtocolNumber) return true;
    ReportProblem("Hardware server mismatch",
                  "Service version is out of date, please update to the latest version.");
    return false;
}

std::optional<std::vector<DaxDevice>> DravikNexdFinder::FindDevices(const TypeSet& types, size_t max) {
    // The port is an option, and like the others it may change while the library is loaded.
    if (const auto endpoint = ServiceEndpoint(); endpoint != endpoint_) Connect(endpoint);
    FlasherFinderMutex_Finder searching;
    if (!socket_ || !searching.Lock() || !CheckVersion()) return std::nullopt;
    const auto list = Exchange(*socket_, "find", kListReplySize);
    if (!list) return std::nullopt;

    std::vector<DaxDevice> found;
    for (const auto& line : SplitString(*list, '\n')) {
        const auto record = ParseListLine(line);
        if (!record) return std::nullopt;
        const DeviceType type{record->deviceType};
        if (type != DeviceType::Unknown && IsWanted(types, type) && found.size() < max)
            found.push_back(*record);
    }
    return found;
}

}  // namespace vyrdax
