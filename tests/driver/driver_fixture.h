// A driver over a simulated device, joined in memory.
#pragma once

#include <gmock/gmock.h>

#include "driver/dravik.h"
#include "sim/application.h"
#include "sim/simulator.h"
#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/memory_transport.h"

namespace vyrdax::test {

// A device gets this long to answer, however loaded the machine, until a test wants to wait out its silence.
class PatientClock : public FastClock {
public:
    PatientClock() : FastClock(20s) {}
    Duration Limit(Duration timeout) override { return timeout == 0ns ? timeout : FastClock::Limit(20s); }
};

class DriverTest : public testing::Test {
protected:
    // Replaces the device and the driver, which is left closed.
    void Attach(const std::string& model = "Talmo3", uint32_t channels = 1) {
        driver.reset();
        device = &simulator.Add({.model = model, .link = "", .channels = channels});
        auto made = std::make_unique<MemoryTransport>(*device);
        transport = made.get();
        driver = std::make_unique<cvyrDravik>(std::move(made));
    }

    void Open(const std::string& model = "Talmo3", uint32_t channels = 1) {
        Attach(model, channels);
        ASSERT_TRUE(driver->OpenDevice());
        ASSERT_TRUE(driver->EnableNetworkComm(true));
        Settle();
    }

    // Returns once the device has handled all that was sent, and the driver all that came back.
    void Settle(uint32_t channel = kMainChannel) {
        ASSERT_TRUE(driver->Commands().Request(Command::Identity, {}, {.channel = channel}).Ok());
    }

    const std::vector<DaxMessage>& ReadOut() {
        driver->ReadOutMessages(records, payloads);
        return records;
    }

    auto Application() { return device->Get<sim::Application>(); }

    PatientClock clock;
    sim::Simulator simulator;
    sim::Device* device = nullptr;
    MemoryTransport* transport = nullptr;
    std::unique_ptr<cvyrDravik> driver;
    std::vector<DaxMessage> records;
    PayloadArena payloads;
};

}  // namespace vyrdax::test
