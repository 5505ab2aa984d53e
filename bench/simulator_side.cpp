#include "bench/simulator_side.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "bench/control_line.h"
#include "bench/floor_peer.h"
#include "sim/environment.h"
#include "sim/simulator.h"
#include "sim/topics/load.h"

namespace vyrdax::bench {
namespace {

// Devices share their buses, so the rest of the fleet comes only when asked for: while one device is
// measured alone, no other has to hear what it transmits.
class Fleet {
public:
    Fleet() { simulator_.Add({.model = "Talmo3"}); }

    // One request: "WORD [NUMBER [NUMBER]]", the first number a device's place in the fleet.
    int64_t Answer(const char* request) {
        char word[32] = {};
        unsigned long long first = 0;
        unsigned long long second = 0;
        if (std::sscanf(request, "%31s %llu %llu", word, &first, &second) < 1) return -1;
        const std::string command = word;
        if (command == "floor-port") return floor_.Port();
        if (command == "floor-accept") return floor_.Accept() ? 1 : -1;
        if (command == "floor-tx") return floor_.TakeTransmitted(first, second);
        if (command == "floor-echo") return floor_.Echo(first, second);
        if (command == "floor-rx") return 1;
        if (command == "grow") return Grow();
        if (command == "rx-frame-size") return static_cast<int64_t>(EncodedReceivedFrames(1).size());
        if (first >= simulator_.DeviceCount()) return -1;
        sim::Device& device = simulator_.GetDevice(first);
        if (command == "serial") return device.SerialNumber();
        if (command == "burst") device.Get<sim::Load>()->Start({.frames = second});
        if (command == "rate")
            device.Get<sim::Load>()->Start({.frames_per_second = static_cast<uint32_t>(second)});
        if (command == "stop") device.Get<sim::Load>()->Stop();
        if (command == "echo") {
            device.Get<sim::Traffic>()->SetEcho(second != 0);
            return 1;
        }
        if (command == "transmitted")
            return static_cast<int64_t>(device.Get<sim::Traffic>()->TransmitCount());
        // What changed the load answers, too, with the number of the next frame.
        const bool known = command == "sent" || command == "burst" || command == "rate" || command == "stop";
        return known ? static_cast<int64_t>(device.Get<sim::Load>()->SentCount()) : -1;
    }

    // After the answer: the floor's burst follows its request, as a device's load does.
    void Follow(const char* request) {
        unsigned long long count = 0;
        if (std::sscanf(request, "floor-rx %llu", &count) == 1) floor_.SendBurst(count);
    }

private:
    int64_t Grow() {
        while (simulator_.DeviceCount() < kFleetSize) simulator_.Add({.model = "Talmo3"});
        return kFleetSize;
    }

    sim::Simulator simulator_;
    FloorPeer floor_;
};

pid_t StartHost(const char* program, int descriptor) {
    std::string number = std::to_string(descriptor);
    char host[] = "--host";
    char* arguments[] = {const_cast<char*>(program), host, number.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, program, nullptr, nullptr, arguments, environ);
    if (error != 0) throw std::runtime_error(std::string("cannot start the host: ") + std::strerror(error));
    return child;
}

}  // namespace

int RunSimulatorSide(const char* program) {
    const sim::PrivateRoot root;
    Fleet fleet;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 || fcntl(ends[1], F_SETFD, 0) != 0) {
        throw std::runtime_error("cannot make a socket pair");
    }
    const pid_t host = StartHost(program, ends[1]);
    close(ends[1]);

    ControlLine line(ends[0]);
    while (const auto request = line.NextRequest()) {
        line.Answer(fleet.Answer(*request));
        fleet.Follow(*request);
    }
    close(ends[0]);
    int status = 0;
    waitpid(host, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace vyrdax::bench
