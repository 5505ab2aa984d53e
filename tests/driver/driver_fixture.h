// A driver over a simulated device, joined in memory.
#pragma once

#include <gmock/gmock.h>

#include <atomic>
#include <optional>
#include <thread>

#include "driver/dravik.h"
#include "sim/application.h"
#include "sim/simulator.h"
#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/memory_transport.h"
#include "tests/support/quiet_line.h"

namespace vyrdax::test {

// A device gets this long to answer, however loaded the machine, until a test wants to wait out its silence.
class PatientClock : public FastClock {
public:
    PatientClock() : FastClock(20s) {}

    Duration Limit(Duration timeout) override {
        if (timeout == 0ns) return timeout;
        // What the device answers has been read once the line is quiet, so the wait ends at once all the
        // same; where it sent nothing, nothing is coming.
        if (std::this_thread::get_id() == silence_waiter_.load() && line_->Settle(1s) && !line_->Heard())
            return 0ns;
        return FastClock::Limit(20s);
    }

    // From now on each wait of the calling thread first lets the line fall quiet, and runs out at once where
    // the device sent nothing since it last fell quiet: the device left the question unanswered. Every other
    // wait keeps its patience, however long the machine takes to answer.
    void WaitOutSilence(cvyrDravik& driver, MemoryTransport& line, uint32_t channels) {
        line_.emplace(driver, line, channels);
        silence_waiter_ = std::this_thread::get_id();
    }
    // Before the driver goes.
    void StopWaitingOutSilence() {
        silence_waiter_ = std::thread::id();
        line_.reset();
    }

private:
    std::atomic<std::thread::id> silence_waiter_{};
    std::optional<QuietLine> line_;
};

class DriverTest : public testing::Test {
protected:
    ~DriverTest() override { clock.StopWaitingOutSilence(); }

    // Replaces the device and the driver, which is left closed.
    void Attach(const std::string& model = "Talmo3", uint32_t channels = 1) {
        clock.StopWaitingOutSilence();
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

    // The test's questions that the device leaves unanswered meet silence at once, and no others: see
    // PatientClock::WaitOutSilence. Until the next Attach.
    void WaitOutSilence() { clock.WaitOutSilence(*driver, *transport, device->ChannelCount()); }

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
