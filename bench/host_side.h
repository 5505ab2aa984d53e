// The benchmark's host process: it reaches the simulated devices only through the library's C interface,
// measures each figure against its floor, and prints one line "NAME VALUE" for each.
#pragma once

#include <array>
#include <vector>

#include "bench/control_line.h"
#include "bench/host_library.h"
#include "bench/simulator_side.h"

namespace vyrdax::bench {

// What every measurement works with.
struct Bench {
    HostLibrary& library;
    ControlLine& control;
    int floor;  // a TCP connection to the simulator's floor peer
    // In the simulator's order, by which the requests name them.
    std::array<DaxDevice, kFleetSize> devices;
};

// The fleet's device `index`, opened; throws when it cannot be.
DaxHandle OpenDevice(Bench& bench, int index);
void CloseDevice(Bench& bench, DaxHandle handle);

void Report(const char* name, double value);
// Of a sample that is not empty.
double Median(std::vector<double> values);
// Beside the figures, on standard error: what a figure was made of.
void Note(const char* name, double value);

// The memory of one device, against what the process held before it was opened. Made before the open.
class DeviceMemory {
public:
    explicit DeviceMemory(Bench& bench);
    // While the device is open and idle.
    void MeasureIdle();
    // Leaves the device idle and its receive buffer empty.
    void MeasureFull(DaxHandle handle);

private:
    void Fill(DaxHandle handle);
    void TakeOut(DaxHandle handle);

    Bench& bench_;
    std::vector<DaxMessage> records_;  // for the reads; made and written before anything is measured
    std::vector<long> threads_;        // those of the process before the open
    size_t heap_;                      // bytes allocated before the open
};

// Each measures its figures and reports them. The device is open and idle.
void MeasureTraffic(Bench& bench, DaxHandle handle);
// Opens the rest of the fleet and closes it again.
void MeasureFleet(Bench& bench, DaxHandle first);
void MeasureBundle(Bench& bench);
// Opens the whole fleet at once and one device alone, from threads and from processes. Nothing is open.
void MeasureOpenCrowds(Bench& bench);

// `--open RECORD`: one process of a crowd of opens, with the record as hexadecimal text.
int RunOpener(const char* record_text);

// `--host DESCRIPTOR`: the control line's end.
int RunHostSide(int control_descriptor);

}  // namespace vyrdax::bench
