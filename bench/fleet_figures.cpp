// Many devices at once: every record arrives once and in order, and each costs about what it costs alone.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "bench/host_side.h"
#include "bench/numbered_reader.h"
#include "bench/process_usage.h"

namespace vyrdax::bench {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kFramesPerSecond = 100'000;
constexpr auto kFleetSpan = 10s;
constexpr auto kSingleSpan = 3s;
constexpr double kDrainLimit = 5;    // s
constexpr uint32_t kPatience = 100;  // ms

struct LoadRun {
    double seconds_per_record;
    uint64_t lost;     // skipped, repeated, out of order or never arrived
    double rate_each;  // records a second that each device delivered, on the average
};

// One thread reads each device until it has had every frame that the device sent, or is told to give up.
class ReadingThread {
public:
    // The thread starts as the last member is initialised, so the reader and the atomics that Run
    // uses exist by then. Moving thread_ up among the members would break this.
    ReadingThread(HostLibrary& library, DaxHandle handle, uint64_t first)
        : reader_(library, handle, first), thread_([this] { Run(); }) {}
    // A std::thread destroyed while still joinable ends the process, so the destructor joins even
    // when RunLoad is left by an exception.
    ~ReadingThread() { Finish(); }

    void SetTarget(uint64_t target) { target_ = target; }
    bool IsDone() const { return done_; }
    // May be called again, as the destructor does after RunLoad: the second call finds nothing to
    // join.
    void Finish() {
        abandon_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Call it after SetTarget and Finish: until then the target is still UINT64_MAX and the thread
    // may be moving the reader. With 2 faults, a target of 1000 and 990 as the next number, 12 are
    // lost. The comparison keeps the unsigned difference from wrapping when the reader is past the
    // target.
    uint64_t Lost() const {
        return reader_.Faults() + (target_ > reader_.Next() ? target_ - reader_.Next() : 0);
    }
    uint64_t Taken() const { return reader_.Taken(); }

private:
    void Run() {
        // Ends at the target, on being abandoned, or when Take returns false. The last case may
        // leave frames missing, which Lost then counts.
        while (reader_.Next() < target_ && !abandon_ && reader_.Take(kPatience)) {
        }
        done_ = true;
    }

    NumberedReader reader_;
    std::atomic<uint64_t> target_ = UINT64_MAX;
    std::atomic<bool> abandon_ = false;
    std::atomic<bool> done_ = false;
    std::thread thread_;
};

// Loads all the given devices for the span and lets the readers drain. Position i in the handles
// must be the simulator's device i, since the requests name devices by that index.
LoadRun RunLoad(Bench& bench, const std::vector<DaxHandle>& handles, std::chrono::seconds span) {
    std::vector<std::unique_ptr<ReadingThread>> readers;
    for (size_t i = 0; i < handles.size(); ++i) {
        // The device's count of frames sent so far is the first number to expect, so frames of an
        // earlier run are not taken for lost ones.
        readers.push_back(
            std::make_unique<ReadingThread>(bench.library, handles[i], bench.control.Ask("sent %zu", i)));
    }
    const double processor_before = ProcessorSeconds();
    for (size_t i = 0; i < handles.size(); ++i) bench.control.Ask("rate %zu %u", i, kFramesPerSecond);
    std::this_thread::sleep_for(span);
    // Only now is the last number known; until this call the readers run without an end.
    for (size_t i = 0; i < handles.size(); ++i) readers[i]->SetTarget(bench.control.Ask("stop %zu", i));

    const auto stopped = std::chrono::steady_clock::now();
    const auto all_done = [&] {
        return std::all_of(readers.begin(), readers.end(),
                           [](const auto& reader) { return reader->IsDone(); });
    };
    while (!all_done() && SecondsSince(stopped) < kDrainLimit) std::this_thread::sleep_for(1ms);
    // Joins every thread before the processor time and the counts are read, so the figures cover
    // the drain and no longer change.
    for (const auto& reader : readers) reader->Finish();
    const double processor = ProcessorSeconds() - processor_before;

    LoadRun run{.seconds_per_record = 0, .lost = 0, .rate_each = 0};
    uint64_t taken = 0;
    for (const auto& reader : readers) {
        run.lost += reader->Lost();
        taken += reader->Taken();
    }
    // At least 1, so a run in which nothing arrived does not divide by zero. 0.6 s of processor
    // time over 300,000 records gives 2 microseconds each.
    run.seconds_per_record = processor / static_cast<double>(std::max<uint64_t>(taken, 1));
    run.rate_each = static_cast<double>(taken) / static_cast<double>(handles.size()) /
                    std::chrono::duration<double>(span).count();
    return run;
}

}  // namespace

void MeasureFleet(Bench& bench, DaxHandle first) {
    const LoadRun single = RunLoad(bench, {first}, kSingleSpan);

    std::vector<DaxHandle> handles(kFleetSize);
    handles[0] = first;
    {
        std::vector<std::thread> openers;
        for (int i = 1; i < kFleetSize; ++i) {
            // Each thread writes only its own element of a vector already at full size, so no lock
            // is needed. An exception leaving a thread would end the process; a zero handle
            // carries the failure past the join instead.
            openers.emplace_back([&, i] {
                try {
                    handles[i] = OpenDevice(bench, i);
                } catch (const std::exception&) {
                    handles[i] = 0;
                }
            });
        }
        for (auto& opener : openers) opener.join();
    }
    if (std::count(handles.begin(), handles.end(), 0) != 0) throw std::runtime_error("cannot open the fleet");
    const LoadRun fleet = RunLoad(bench, handles, kFleetSpan);
    // Starts at 1, because the first device belongs to the caller, which goes on to close it.
    for (int i = 1; i < kFleetSize; ++i) CloseDevice(bench, handles[i]);

    Note("single_lost", static_cast<double>(single.lost));
    Note("single_cpu_microseconds_per_record", single.seconds_per_record * 1e6);
    Note("fleet_cpu_microseconds_per_record", fleet.seconds_per_record * 1e6);
    Note("fleet_records_per_second_each", fleet.rate_each);
    Report("fleet_lost", static_cast<double>(fleet.lost));
    Report("fleet_cpu_ratio", fleet.seconds_per_record / single.seconds_per_record);
}

}  // namespace vyrdax::bench
