#include "transports/service/service_finder.h"

#include "platform/log/text_log.h"
#include "platform/text/number_parsing.h"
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
