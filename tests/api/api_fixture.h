// The fixture of tests that go through the C interface: the started library, simulated devices, and a clock
// that skips fixed waits.
#pragma once

#include <gmock/gmock.h>
#include <vyrdax/vyrdax.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "api/library/startup.h"
#include "catalogue/errors.h"
#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/simulation.h"

namespace vyrdax::test {

// A device gets the patience to answer, however loaded the machine, until a test wants to wait out its
// silence: see WaitOutSilence.
class ApiClock : public FastClock {
public:
    // From now on each wait of the calling thread first waits, within the patience, until the device has
    // answered, or left unanswered, what the thread asked after its last wait. It runs out at once where the
    // device left the question unanswered, which the test tells with Ignored from the device's handler;
    // every other wait keeps its patience.
    void WaitOutSilence(sim::Device& device) {
        device.Tamper([this](const Bytes&) { Heard(&answered_); });
        silence_waiter_ = std::this_thread::get_id();
    }
    // Before the device goes.
    void StopWaitingOutSilence(sim::Device& device) {
        silence_waiter_ = std::thread::id();
        device.Tamper(nullptr);
    }
    // The device has left a question unanswered.
    void Ignored() { Heard(&ignored_); }

    Duration Limit(Duration timeout) override {
        const Duration patience = FastClock::Limit(timeout);
        if (timeout == 0ns || std::this_thread::get_id() != silence_waiter_.load()) return patience;
        std::unique_lock lock(mutex_);
        // What the device did since the last wait was given its length; what it did before that was for the
        // questions of that wait.
        const uint64_t since = limits_;
        heard_.wait_for(lock, patience, [&] { return ignored_ == since || answered_ == since; });
        ++limits_;
        return ignored_ != since && answered_ == since ? patience : 0ns;
    }

private:
    void Heard(uint64_t* what) {
        const std::lock_guard lock(mutex_);
        *what = limits_;
        heard_.notify_all();
    }

    std::atomic<std::thread::id> silence_waiter_{};
    std::mutex mutex_;
    std::condition_variable heard_;
    uint64_t limits_ = 0;  // the waits of the silence waiter that have been given their length
    // What limits_ was when the device last answered, or last left a question unanswered.
    uint64_t answered_ = UINT64_MAX;
    uint64_t ignored_ = UINT64_MAX;
};

// One Talmo3 is attached; `simulation.Add` attaches more. Handles need not be freed.
class ApiTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartLibrary()); }
    void TearDown() override { StopLibrary(); }

    // Opens a device of the simulation; 0, and a failed test, when that does not work.
    DaxHandle Open(size_t index = 0, uint32_t options = 0) {
        DaxDevice record = simulation.Record(index);
        DaxHandle handle = 0;
        EXPECT_EQ(vyrdaxOpenDevice(&record, &handle, nullptr, 0, options, nullptr), 1);
        return handle;
    }

    // Attaches a device of this model and opens it.
    DaxHandle OpenNew(const std::string& model, uint32_t options = 0) {
        simulation.Add({.model = model});
        return Open(simulation.DeviceCount() - 1, options);
    }

    ApiClock clock;
    Simulation simulation;
};

// Reads until at least `count` records have come. Only those of the last read keep their extra data.
inline std::vector<DaxMessage> Receive(DaxHandle handle, size_t count) {
    std::vector<DaxMessage> all;
    std::vector<DaxMessage> batch(DAX_MAX_MESSAGES);
    EXPECT_TRUE(Eventually([&] {
        int32_t received = 0;
        int32_t errors = 0;
        vyrdaxGetMessages(handle, batch.data(), &received, &errors);
        all.insert(all.end(), batch.begin(), batch.begin() + received);
        return all.size() >= count;
    }));
    return all;
}

inline std::optional<Error> LastError(DaxHandle handle) {
    uint32_t code = 0;
    if (!vyrdaxGetLastAPIError(handle, &code)) return std::nullopt;
    return static_cast<Error>(code);
}

// Takes the error queue out.
inline std::vector<Error> QueuedErrors(DaxHandle handle) {
    int32_t codes[DAX_MAX_ERRORS];
    int32_t count = 0;
    EXPECT_EQ(vyrdaxGetErrorMessages(handle, codes, &count), 1);
    std::vector<Error> errors;
    for (const int32_t code : std::span(codes, count)) errors.push_back(Error{code});
    return errors;
}

}  // namespace vyrdax::test
