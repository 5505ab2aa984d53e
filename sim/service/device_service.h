// The stand-in for the local device service: its whole protocol, over real sockets on free loopback ports.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "sim/service/device_endpoint.h"

namespace vyrdax::sim {

// Running from its construction. Any thread may call it, but not while it holds a device's lock.
class DeviceService {
public:
    // Is given a request's first word and may change its reply, or take it away.
    using Tamperer = std::function<void(std::string_view command, std::optional<std::string>& reply)>;

    // As many as a find reply has room for: 22.
    static const size_t kMaxDevices;

    DeviceService();
    ~DeviceService();

    uint16_t Port() const { return requests_.Address().port; }

    // The device must outlive the service. Throws std::invalid_argument for a Tovel, and for more than
    // kMaxDevices devices.
    void Offer(Device& device);

    // Stopped, the service is as good as killed: its streams end and requests are refused. It starts again
    // on the same ports.
    void Stop();
    void Start();

    // Runs on the service's thread. Null ends it.
    void Tamper(Tamperer tamperer);

private:
    class Pause;

    void Serve();
    void ServeRequest(RequestPort& port, DeviceEndpoint* endpoint);
    std::optional<std::string> Answer(const std::vector<std::string>& words);

    std::mutex control_mutex_;  // one Pause at a time
    std::atomic<bool> pausing_ = false;
    os::Waker waker_;
    std::thread thread_;

    // These belong to the thread, or to whoever holds the Pause.
    bool running_ = true;
    RequestPort requests_;
    std::list<DeviceEndpoint> endpoints_;
    Tamperer tamperer_;
};

}  // namespace vyrdax::sim
