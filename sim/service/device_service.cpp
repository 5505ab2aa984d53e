#include "sim/service/device_service.h"

#include <stdexcept>

#include "platform/text/serial_number.h"
#include "platform/text/strings.h"
#include "transports/service/service_protocol.h"

namespace vyrdax::sim {
namespace {

constexpr size_t kMaxRequestSize = 1024;

}  // namespace

const size_t DeviceService::kMaxDevices = (DravikNexd::kListReplySize + 1) / sizeof "Q80001 127.0.0.1 65535";

// Holds the service's thread still, so that nothing that it uses needs a lock.
class DeviceService::Pause {
public:
    explicit Pause(DeviceService& service) : service_(service), lock_(service.control_mutex_) {
        service_.pausing_ = true;
        service_.waker_.Wake();
        if (service_.thread_.joinable()) service_.thread_.join();
    }

    ~Pause() {
        service_.pausing_ = false;
        if (service_.running_) service_.thread_ = std::thread(&DeviceService::Serve, &service_);
    }

private:
    DeviceService& service_;
    std::lock_guard<std::mutex> lock_;
};

DeviceService::DeviceService() {
    thread_ = std::thread(&DeviceService::Serve, this);
}

DeviceService::~DeviceService() {
    Stop();
}

void DeviceService::Offer(Device& device) {
    const Pause pause(*this);
    if (device.Type() == DeviceType::Tovel) throw std::invalid_argument("the device service offers no Tovel");
    if (endpoints_.size() == kMaxDevices) {
        throw std::invalid_argument("the device service can list " + std::to_string(kMaxDevices) +
                                    " devices");
    }
    DeviceEndpoint& endpoint = endpoints_.emplace_back(device);
    if (!running_) endpoint.Requests().Close();
}

void DeviceService::Stop() {
    const Pause pause(*this);
    running_ = false;
    requests_.Close();
    for (auto& endpoint : endpoints_) {
        endpoint.Requests().Close();
        endpoint.AcceptStreams();
        endpoint.Forget();
    }
}

void DeviceService::Start() {
    const Pause pause(*this);
    if (running_) return;
    requests_.Open();
    for (auto& endpoint : endpoints_) endpoint.Requests().Open();
    running_ = true;
}

void DeviceService::Tamper(Tamperer tamperer) {
    const Pause pause(*this);
    tamperer_ = std::move(tamperer);
}

void DeviceService::Serve() {
    std::vector<os::PollEntry> entries{{&requests_.Socket().Descriptor()}};
    for (auto& endpoint : endpoints_) {
        entries.push_back({&endpoint.Listener().Descriptor()});
        entries.push_back({&endpoint.Requests().Socket().Descriptor()});
    }
    while (!pausing_ && os::Poll(entries, kForever, &waker_)) {
        auto entry = entries.begin();
        if (entry++->readable) ServeRequest(requests_, nullptr);
        for (auto& endpoint : endpoints_) {
            if (entry++->readable) endpoint.AcceptStreams();
            if (entry++->readable) ServeRequest(endpoint.Requests(), &endpoint);
        }
    }
}

void DeviceService::ServeRequest(RequestPort& port, DeviceEndpoint* endpoint) {
    Bytes datagram(kMaxRequestSize);
    os::SocketAddress client;
    const size_t length = port.Socket().ReceiveFrom(datagram, client).value_or(0);
    const std::string_view request = AsText(datagram).substr(0, length);
    const std::string prefix = DravikNexd::RequestText("");
    if (!request.starts_with(prefix) || request == prefix) return;

    const auto words = SplitString(request.substr(prefix.size()), ' ');
    auto reply = endpoint ? endpoint->Answer(words, client) : Answer(words);
    if (tamperer_) tamperer_(words.front(), reply);
    if (reply) port.Socket().SendTo(AsBytes(*reply), client);
}

std::optional<std::string> DeviceService::Answer(const std::vector<std::string>& words) {
    if (words.size() != 1) return std::nullopt;
    if (words[0] == "version") return std::to_string(DravikNexd::kProtocolNumber);
    if (words[0] != "find") return std::nullopt;

    std::vector<std::string> lines;
    for (auto& endpoint : endpoints_) {
        Device& device = endpoint.GetDevice();
        if (!device.IsPresent()) continue;
        lines.push_back(SerialNumberToString(device.SerialNumber()) + " " +
                        EndpointText(endpoint.Requests().Address()));
    }
    return JoinList(lines, '\n');
}

}  // namespace vyrdax::sim
