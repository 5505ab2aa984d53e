// A bootloader's surroundings, in one thread: a simulated device that answers at once, and a clock that moves
// only when somebody sleeps. Time-outs keep their real lengths and cost nothing.
#pragma once

#include <gmock/gmock.h>

#include <atomic>
#include <string>
#include <vector>

#include "bootloaders/bootloader_context.h"
#include "bootloaders/bootloader_exception.h"
#include "firmware/display/update_dialog_box.h"
#include "firmware/images/built_in_images.h"
#include "sim/bootloader/faults.h"
#include "sim/bootloader/flash.h"
#include "sim/bootloader/mendo_mode.h"
#include "sim/simulator.h"
#include "sim/topics/versions.h"
#include "tests/support/development_bundle.h"
#include "tests/support/memory_transport.h"

namespace vyrdax::test {

class SleepDrivenClock final : public Clock {
public:
    SleepDrivenClock() : previous_(ReplaceClock(this)) {}
    ~SleepDrivenClock() override { ReplaceClock(previous_); }

    TimePoint Now() override { return TimePoint(Duration(now_)); }
    void Sleep(Duration duration) override { now_ += duration.count(); }

private:
    std::atomic<Duration::rep> now_ = 0;
    Clock* previous_;
};

template <typename Action>
Milliseconds TimeOf(Action&& action) {
    const TimePoint start = Now();
    action();
    return std::chrono::duration_cast<Milliseconds>(Now() - start);
}

// The text of the CBootloaderException that `action` throws; empty for none.
template <typename Action>
std::string ErrorOf(Action&& action) {
    try {
        action();
    } catch (const CBootloaderException& error) {
        return error.what();
    }
    return {};
}

class BootloaderTest : public testing::Test {
protected:
    BootloaderTest() { LoadDevelopmentBundle(); }

    SleepDrivenClock clock;
    sim::Simulator simulator;
};

// A device and all that a bootloader borrows.
class Bench final : public IBootloaderHost,
                    public IUpdateDialogBox,
                    public dravik_3g_bootloader_exception_handler_t {
public:
    Bench(sim::Simulator& simulator, const std::string& model)
        : device(simulator.Add({.model = model, .link = ""})), transport(device) {}

    BootloaderContext Context() { return {transport, *this, this, this}; }
    void Inject(std::optional<sim::FaultPlan> plan) { device.Get<sim::BootFaults>()->Inject(plan); }
    std::vector<sim::BootRequest> Requests() { return device.Get<sim::BootFaults>()->requests; }
    sim::MendoChip& Chip(ChipId id) { return device.Get<sim::MendoMode>()->Chip(id); }
    void SetBootloaderVersion(MajorMinor version) {
        device.Get<sim::Versions>()->hardware.bootloader = version;
    }
    bool HoldsImage(ChipId id) {
        return device.Get<sim::Flash>()->Content(id) == sim::DevelopmentContent(id);
    }
    bool WasErased(ChipId id) { return device.Get<sim::Flash>()->EraseCount(id) != 0; }

    bool KickIntoBootloader(const cvyrdaxDevice&) override {
        if (!device.RunsApplication()) return false;
        device.Get<sim::MendoMode>()->Enter();
        return true;
    }
    bool IsAttached(uint32_t) override { return device.IsPresent(); }
    std::unique_ptr<cvyrdaxDevice> FindAgain(const DaxDevice&) override { return transport.Clone(); }

    bool Show() override { return shown = true; }
    bool Close() override { return !(shown = false); }
    bool SetText(std::string_view text) override { return texts.emplace_back(text), true; }
    bool SetProgress(int32_t percent) override { return percentages.push_back(percent), true; }

    void HandleException(const CBootloaderException& error) override { errors.emplace_back(error.what()); }

    sim::Device& device;
    MemoryTransport transport;
    bool shown = false;
    std::vector<std::string> texts;
    std::vector<int32_t> percentages;
    std::vector<std::string> errors;
};

constexpr uint32_t Code(auto command) {
    return static_cast<uint32_t>(command);
}

}  // namespace vyrdax::test
