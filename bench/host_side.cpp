/*
 * Runs the whole benchmark from the host's end and supplies the helpers that the separate
 * measurements share. RunHostSide loads the library, connects to the simulator's floor peer and
 * then takes the figures in a fixed order, since each step relies on the state that the one before
 * leaves. Failures travel as exceptions, which nothing here catches, so the first one ends the
 * run. Figures go to standard output and their ingredients to standard error.
 */
#include "bench/host_side.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "bench/process_usage.h"

namespace vyrdax::bench {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdleSettling = 500ms;
constexpr auto kIdleSpan = 2s;

int ConnectFloor(ControlLine& control) {
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(control.Ask("floor-port")));
    // The connect completes against the peer's listening socket before the peer accepts. Asking
    // for the accept first would leave the peer waiting for a connection and the host for an
    // answer.
    if (descriptor < 0 || connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        control.Ask("floor-accept") != 1) {
        throw std::runtime_error("cannot reach the floor peer");
    }
    const int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return descriptor;
}

// The first `count` devices of the fleet.
void FindFleet(Bench& bench, int count_wanted) {
    std::vector<DaxDevice> found(DAX_MAX_DEVICES);
    // Goes in as the room in the array and comes back as the number found; entries beyond it are
    // not searched.
    int32_t count = DAX_MAX_DEVICES;
    if (!bench.library.vyrdaxFindDevices(found.data(), &count, nullptr, 0, nullptr)) {
        throw std::runtime_error("the search failed");
    }
    for (int i = 0; i < count_wanted; ++i) {
        // Matching by serial number puts the devices in the simulator's order, whatever order the
        // search returned. The wanted count must not exceed kFleetSize, the length of the array.
        const auto serial = static_cast<uint32_t>(bench.control.Ask("serial %d", i));
        const auto device =
            std::find_if(found.begin(), found.begin() + count, [&](const DaxDevice& candidate) {
                return static_cast<uint32_t>(candidate.serialNumber) == serial;
            });
        if (device == found.begin() + count) throw std::runtime_error("a simulated device was not found");
        bench.devices[i] = *device;
    }
}

// Processor time of the process while one device is open and nothing else happens.
void MeasureIdle() {
    std::this_thread::sleep_for(kIdleSettling);
    const double before = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kIdleSpan);
    // Divides by the time measured, as a sleep may run over. 0.01 s of processor time in 2 s is
    // 0.5 percent.
    Report("idle_cpu_percent", 100 * (ProcessorSeconds() - before) / SecondsSince(start));
}

}  // namespace

DaxHandle OpenDevice(Bench& bench, int index) {
    DaxHandle handle = 0;
    if (!bench.library.vyrdaxOpenDevice(&bench.devices[index], &handle, nullptr, 0,
                                        DAX_OPEN_NO_FIRMWARE_UPDATE, nullptr)) {
        throw std::runtime_error("cannot open a simulated device");
    }
    return handle;
}

// The handle serves both calls, so the free comes last, and the handle must not be used
// afterwards.
void CloseDevice(Bench& bench, DaxHandle handle) {
    bench.library.vyrdaxClosePort(handle, nullptr);
    bench.library.vyrdaxFreeObject(handle);
}

void Report(const char* name, double value) {
    // Four significant digits: 123456 prints as 1.235e+05. The flush hands over each figure at
    // once, so it is out even if a later measurement fails.
    std::printf("%s %.4g\n", name, value);
    std::fflush(stdout);
}

// Takes a copy, because nth_element reorders it. An even count yields the upper of the middle two:
// 4, 1, 3, 2 gives 3.
double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void Note(const char* name, double value) {
    std::fprintf(stderr, "  %s %.4g\n", name, value);
}

int RunHostSide(int control_descriptor) {
    // The figures' buffer is the benchmark's own, made before anything is measured rather than by the first.
    static char output[BUFSIZ];
    // Must come before any output to the stream. The buffer is static because stdout still uses it
    // after this function returns.
    std::setvbuf(stdout, output, _IOLBF, sizeof output);
    HostLibrary library;
    ControlLine control(control_descriptor);
    Bench bench{.library = library, .control = control, .floor = ConnectFloor(control), .devices = {}};
    FindFleet(bench, 1);

    // Records heap and threads as the baseline, after the search and before the open, so that only
    // what the open adds is charged to the device.
    DeviceMemory memory(bench);
    const DaxHandle handle = OpenDevice(bench, 0);
    MeasureIdle();
    memory.MeasureIdle();
    memory.MeasureFull(handle);
    MeasureTraffic(bench, handle);
    // The answer is the new number of devices. Searching again fills in the rest of the array,
    // which MeasureFleet opens by index.
    FindFleet(bench, static_cast<int>(control.Ask("grow")));
    MeasureFleet(bench, handle);
    // MeasureOpenCrowds needs every device closed, the first one included.
    CloseDevice(bench, handle);
    MeasureOpenCrowds(bench);
    MeasureBundle(bench);
    close(bench.floor);
    return 0;
}

}  // namespace vyrdax::bench
