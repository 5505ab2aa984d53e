// A pseudo-terminal that hosts find under a name of our choice. Its end is an unplugging.
#pragma once

#include <string>

#include "platform/os/file_descriptor.h"

namespace vyrdax::sim {

class Pty {
public:
    // `path` lies under VYRDAX_ROOT: os::ComPortPath gives that of a COM port. Throws std::runtime_error.
    explicit Pty(std::string path);
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    ~Pty();

    // Non-blocking. Whoever takes it away hangs up on the host by closing it.
    os::FileDescriptor& DeviceEnd() { return device_end_; }

private:
    std::string path_;
    os::FileDescriptor device_end_;
    os::FileDescriptor host_end_;  // without it, the device's end would fail whenever no host has it open
};

}  // namespace vyrdax::sim
