// The fixture of firmware-update tests: a simulated device that is out of date, and a record of the progress
// that its update reports.
#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log/text_log.h"
#include "platform/options/options.h"
#include "platform/text/encoding.h"
#include "sim/topics/versions.h"
#include "tests/api/api_fixture.h"
#include "tests/support/test_paths.h"
#include "transports/flasher_finder_mutex.h"

namespace vyrdax::test {

// All that the progress callback has been given.
struct Progress {
    std::vector<std::string> texts;  // a text that repeats is kept once
    std::vector<int32_t> percentages;

    bool Showed(std::string_view part) const {
        return std::ranges::any_of(texts,
                                   [&](const std::string& text) { return text.find(part) != text.npos; });
    }
};

// Holds the first thread that passes it until the test lets it go, so that the test can act while an update
// stands at a known step.
class FirstPassHold {
public:
    void Pass() {
        if (!first_.exchange(false)) return;
        reached_.set_value();
        going_.wait();
    }
    void AwaitHeld() { reached_.get_future().wait(); }
    void LetGo() { go_.set_value(); }

private:
    std::atomic<bool> first_ = true;
    std::promise<void> reached_;
    std::promise<void> go_;
    const std::shared_future<void> going_ = go_.get_future().share();
};

// What the progress callback does instead of noting the progress, until the next test; it runs on the
// update's thread.
inline void OnProgress(std::function<void()> action) {
    static std::function<void()> on_progress;
    on_progress = std::move(action);
    vyrdaxSetReflashCallback([](const DaxChar16*, int32_t) { on_progress(); });
}

// Has the text log, where the library's own display writes without a terminal, go to this test's file
// "log", which it returns; with `false`, the log goes there no more.
inline std::filesystem::path LogToFile(bool on = true) {
    const std::filesystem::path log = Root() / "log";
    WriteOptionValue("LogMinimumLevel", "info");
    WriteOptionValue("LogOutputToFile", on ? "true" : "false");
    WriteOptionValue("LogOutputFilePath", log.string());
    Logger::Instance().LoadConfiguration();
    return log;
}

inline constexpr uint32_t kOldVersion = 0x0102;

// Has these chips of the device, or else all, run an old version.
inline sim::Device& MarkOutOfDate(sim::Device& device, const std::vector<ChipId>& chips = {}) {
    const auto versions = device.Get<sim::Versions>();
    for (const ChipId chip : chips) versions->Set(chip, kOldVersion);
    if (chips.empty()) {
        for (auto& chip : versions->chips) chip.version = kOldVersion;
    }
    return device;
}

class UpdateTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        progress = {};
        vyrdaxSetReflashCallback(Note);
    }

    void TearDown() override {
        vyrdaxClearReflashDisplayCallbacks();
        EXPECT_EQ(FlasherFinderMutex_Flasher().GetCounts().value().flashers, 0u)
            << "the flasher lock was left held";
        ApiTest::TearDown();
    }

    // Attaches a device on which these chips, or else all, run an old version.
    sim::Device& AddOutOfDate(const std::string& model, const std::vector<ChipId>& chips = {},
                              const std::string& link = "service") {
        return MarkOutOfDate(simulation.Add({.model = model, .link = link}), chips);
    }

    DaxDevice RecordOf(const sim::Device& device) const {
        size_t index = 0;
        while (&simulation[index] != &device) ++index;
        return simulation.Record(index);
    }

    // Opens the device, which updates it; 0 when that fails.
    DaxHandle TryOpen(const sim::Device& device, uint32_t options = 0) const {
        return TryOpen(RecordOf(device), options);
    }
    // Opens the device of a record found before: a find sees nothing while an update flashes, so threads
    // that open beside updates take their records before any of them starts.
    static DaxHandle TryOpen(DaxDevice record, uint32_t options = 0) {
        DaxHandle handle = 0;
        vyrdaxOpenDevice(&record, &handle, nullptr, 0, options, nullptr);
        return handle;
    }

    // For vyrdaxForceFirmwareUpdate, after whose failure there is still an error queue to read.
    DaxHandle OpenWithoutUpdate(const sim::Device& device) const {
        const DaxHandle handle = TryOpen(device, DAX_OPEN_NO_FIRMWARE_UPDATE);
        EXPECT_NE(handle, 0u);
        return handle;
    }

    static inline Progress progress;

private:
    // Updates of several devices may report at once.
    static void Note(const DaxChar16* wide_text, int32_t percent) {
        static std::mutex mutex;
        const std::lock_guard lock(mutex);
        std::string text = WStringToUtf8(wide_text);
        if (progress.texts.empty() || progress.texts.back() != text)
            progress.texts.push_back(std::move(text));
        progress.percentages.push_back(percent);
    }
};

}  // namespace vyrdax::test
