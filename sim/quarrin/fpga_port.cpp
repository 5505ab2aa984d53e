#include "sim/quarrin/fpga_port.h"

#include <stdexcept>

#include "platform/files/file_system.h"
#include "sim/quarrin/fpga.h"

namespace vyrdax::sim {

FpgaPort::FpgaPort(Device& device) : device_(device) {
    const auto address = socket_.Bind({os::kLoopback}) ? socket_.GetLocalAddress() : std::nullopt;
    if (!address || !socket_.SetNonBlocking(true) ||
        !WriteWholeFile(FpgaPortFile(device.SerialNumber()), AsBytes(std::to_string(address->port)))) {
        throw std::runtime_error("cannot offer the FPGA of a simulated device");
    }
    thread_ = std::thread(&FpgaPort::Serve, this);
}

FpgaPort::~FpgaPort() {
    DeleteFileAt(FpgaPortFile(device_.SerialNumber()));
    ending_ = true;
    waker_.Wake();
    thread_.join();
}

void FpgaPort::Serve() {
    Bytes request(UINT16_MAX);
    while (socket_.PollReadable(kForever, &waker_).has_value() && !ending_) {
        os::SocketAddress host;
        if (const auto size = socket_.ReceiveFrom(request, host))
            socket_.SendTo(device_.Get<Fpga>()->Answer(ByteView(request).first(*size)), host);
    }
}

}  // namespace vyrdax::sim
