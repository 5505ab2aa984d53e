// The one line with which a test gets devices to find and open:
//     test::Simulation simulation;                        // one Talmo3
//     test::Simulation simulation{"Talmo3", "ZebOrla"};
// Declare it before the drivers and handles that use it. sim/device.h has the faults, sim/topics/ the state.
#pragma once

#include <initializer_list>
#include <stdexcept>

#include "discovery/find_devices.h"
#include "sim/simulator.h"

namespace vyrdax::test {

class Simulation : public sim::Simulator {
public:
    Simulation() { Add(); }
    Simulation(std::initializer_list<const char*> models) {
        for (const char* model : models) Add({.model = model});
    }

    sim::Device& operator[](size_t index) const { return GetDevice(index); }
    // The first device: `simulation->Vanish()`.
    sim::Device* operator->() const { return &GetDevice(); }

    // A device's record, from a search. Throws when the library does not find it.
    DaxDevice Record(size_t index = 0) const {
        for (const DaxDevice& record : FindDevices()) {
            if (record.serialNumber == GetDevice(index).SerialNumber()) return record;
        }
        throw std::runtime_error("the simulated device was not found");
    }
};

}  // namespace vyrdax::test
