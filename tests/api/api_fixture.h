// The fixture of tests that go through the C interface: the started library, simulated devices, and a clock
// that skips fixed waits.
#pragma once

#include <gmock/gmock.h>
#include <vyrdax/vyrdax.h>

#include <optional>
#include <vector>

#include "api/library/startup.h"
#include "catalogue/errors.h"
#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/simulation.h"

namespace vyrdax::test {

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

    FastClock clock;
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
