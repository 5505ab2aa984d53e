// Puts the FPGA of a simulated device where the stand-in FPGA library finds it.
#pragma once

#include <atomic>
#include <thread>

#include "platform/os/socket.h"
#include "sim/device.h"

namespace vyrdax::sim {

class FpgaPort {
public:
    // Throws std::runtime_error when it cannot.
    explicit FpgaPort(Device& device);
    ~FpgaPort();

private:
    void Serve();

    Device& device_;
    os::SocketHandle socket_{os::SocketType::Udp};
    os::Waker waker_;
    std::atomic<bool> ending_ = false;
    std::thread thread_;
};

}  // namespace vyrdax::sim
