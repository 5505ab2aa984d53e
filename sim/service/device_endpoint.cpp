#include "sim/service/device_endpoint.h"

#include <stdexcept>

#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax::sim {

void RequestPort::Open() {
    socket_.emplace(os::SocketType::Udp);
    if (!socket_->SetNonBlocking(true) || !socket_->Bind(address_)) {
        throw std::runtime_error("cannot bind a UDP port on loopback");
    }
    address_ = socket_->GetLocalAddress().value();
}

// A socket that is connected to itself refuses everyone else just as a closed port does, but no other
// program can take its number meanwhile.
void RequestPort::Close() {
    socket_->Connect(address_);
}

std::string EndpointText(const os::SocketAddress& endpoint) {
    return endpoint.AddressText() + " " + std::to_string(endpoint.port);
}

DeviceEndpoint::DeviceEndpoint(Device& device) : device_(device) {
    if (!listener_.Bind({os::kLoopback}) || !listener_.Listen()) {
        throw std::runtime_error("cannot listen on a TCP port on loopback");
    }
}

void DeviceEndpoint::AcceptStreams() {
    while (auto socket = listener_.Accept()) {
        socket->SetNoDelay();
        const std::string client = EndpointText(socket->GetPeerAddress().value_or(os::SocketAddress{}));
        streams_.push_back({client, std::make_unique<StreamLink>(device_, socket->TakeDescriptor())});
    }
}

std::optional<std::string> DeviceEndpoint::Answer(const std::vector<std::string>& words,
                                                  const os::SocketAddress& client) {
    // A request must find the streams that were connected before it was sent.
    AcceptStreams();
    const auto is = [&](std::string_view command, size_t arguments) {
        return words.size() == 1 + arguments && words[0] == command;
    };
    if (is("open", 0)) return Open();
    if (is("lock", 2)) return BoolToString(Lock(words[1], Milliseconds(StringToUInt32(words[2])), client));
    if (is("unlock", 1)) return BoolToString(Unlock(words[1], client));
    if (is("load", 1)) return values_[words[1]];
    if (words.size() > 2 && words[0] == "store") {
        values_[words[1]] = JoinList(std::span(words).subspan(2), ' ');
        return BoolToString(true);
    }
    if (is("close", 2)) {
        streams_.remove_if([&](const Stream& stream) { return stream.client == words[1] + " " + words[2]; });
    }
    return std::nullopt;
}

std::string DeviceEndpoint::Open() {
    if (!device_.IsPresent()) return {};
    streams_.remove_if([](const Stream& stream) { return stream.link->HasEnded(); });
    // What clients counted goes with the last of them, also when that one was killed.
    if (streams_.empty()) Forget();
    return EndpointText(listener_.GetLocalAddress().value());
}

bool DeviceEndpoint::Lock(const std::string& key, Milliseconds length, const os::SocketAddress& client) {
    Lease& lease = leases_[key];
    if (lease.holder != client && RealNow() < lease.end) return false;
    lease = {client, RealNow() + length};
    return true;
}

bool DeviceEndpoint::Unlock(const std::string& key, const os::SocketAddress& client) {
    return leases_[key].holder == client && leases_.erase(key) != 0;
}

void DeviceEndpoint::Forget() {
    streams_.clear();
    values_.clear();
    leases_.clear();
}

}  // namespace vyrdax::sim
