// One device as the stand-in service offers it: its request port, its streams and its key-value store.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/os/socket.h"
#include "sim/links/stream_link.h"

namespace vyrdax::sim {

// A UDP port on loopback that keeps its number while it is closed.
class RequestPort {
public:
    // Both throw std::runtime_error when the system has no port to give.
    RequestPort() { Open(); }
    void Open();
    void Close();

    os::SocketHandle& Socket() { return *socket_; }
    const os::SocketAddress& Address() const { return address_; }

private:
    std::optional<os::SocketHandle> socket_;
    os::SocketAddress address_{os::kLoopback};
};

// "ADDRESS PORT", as replies name an endpoint.
std::string EndpointText(const os::SocketAddress& endpoint);

// Has no lock: the service uses it from one thread at a time.
class DeviceEndpoint {
public:
    explicit DeviceEndpoint(Device& device);

    Device& GetDevice() const { return device_; }
    RequestPort& Requests() { return requests_; }
    const os::SocketHandle& Listener() const { return listener_; }

    void AcceptStreams();
    // `words` is the command and its arguments. Nothing for a command that has no reply.
    std::optional<std::string> Answer(const std::vector<std::string>& words, const os::SocketAddress& client);
    // As if the service had been killed: ends the streams and forgets what was stored.
    void Forget();

private:
    struct Stream {
        std::string client;  // as EndpointText
        std::unique_ptr<StreamLink> link;
    };
    struct Lease {
        os::SocketAddress holder;
        TimePoint end;
    };

    std::string Open();
    bool Lock(const std::string& key, Milliseconds length, const os::SocketAddress& client);
    bool Unlock(const std::string& key, const os::SocketAddress& client);

    Device& device_;
    RequestPort requests_;
    os::SocketHandle listener_{os::SocketType::Tcp};
    std::list<Stream> streams_;
    std::map<std::string, std::string> values_;
    std::map<std::string, Lease> leases_;
};

}  // namespace vyrdax::sim
