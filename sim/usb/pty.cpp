#include "sim/usb/pty.h"

#include <fcntl.h>
#include <termios.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "sim/environment.h"

namespace vyrdax::sim {

Pty::Pty(std::string path) : path_(std::move(path)) {
    RequireRoot();
    constexpr int kFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    device_end_.Reset(posix_openpt(kFlags));
    std::array<char, 64> name{};
    if (unlockpt(device_end_.Get()) == 0 && ptsname_r(device_end_.Get(), name.data(), name.size()) == 0) {
        host_end_.Reset(open(name.data(), kFlags));
    }
    termios state{};
    if (tcgetattr(host_end_.Get(), &state) != 0) throw std::runtime_error("cannot make a pseudo-terminal");
    // Otherwise the device would hear itself until the first host has set the line up.
    cfmakeraw(&state);
    tcsetattr(host_end_.Get(), TCSANOW, &state);

    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    std::filesystem::create_symlink(name.data(), path_);
}

Pty::~Pty() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

}  // namespace vyrdax::sim
