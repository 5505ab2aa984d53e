#include "platform/time/timing_recorder.h"

#include <cinttypes>
#include <new>

#include "platform/files/file_system.h"
#include "platform/os/local_time.h"
#include "platform/os/system.h"
#include "platform/text/format.h"

namespace vyrdax {
namespace {

std::string ReportHeader(float threshold) {
    const auto resolution = os::TimerResolutionMs();
    return Format(
        "# This combination of hardware & Windows OS %s\n"
        "# Perf Counter Freq (counts/sec): %" PRId64
        "\n"
        "# MMTime Resolution for this hardware: %u\n"
        "# Total CPU Cores + CPU HThreads: %u\n"
        "# Threshold Mark: %g\n"
        "# -------------------------------------------------------------------\n"
        "# OS-TimeStamp, OS-TimeStamp-From_Prev, OS-TimeStampDT_ms(Calc)\n",
        resolution ? "SUPPORTS MM Timer" : "has NO MM Timer support", Duration(1s).count(),
        resolution.value_or(0), os::UsableProcessorCount(), threshold);
}

}  // namespace

void TimingRecorder::SetSampleCount(int32_t count) {
    if (count <= 0) return;
    next_ = 0;
    wrapped_ = false;
    try {
        samples_.assign(count, {});
    } catch (const std::bad_alloc&) {
        samples_.clear();  // a diagnostic must not fail the port that it watches
    }
}

void TimingRecorder::SetThreshold(float milliseconds) {
    if (milliseconds > 0) threshold_ = milliseconds;
}

void TimingRecorder::Mark() {
    if (next_ == samples_.size()) {
        if (stop_when_full_ || samples_.empty()) return;
        wrapped_ = true;
        next_ = 0;
    }
    samples_[next_++] = Now();
}

void TimingRecorder::WriteReport(const std::string& path) const {
    if (IsFresh()) return;
    const size_t count = wrapped_ ? samples_.size() : next_;
    const size_t oldest = next_ % count;

    std::string report = ReportHeader(threshold_);
    TimePoint previous = samples_[oldest];
    for (size_t i = 0; i < count; ++i) {
        const TimePoint sample = samples_[(oldest + i) % count];
        const Duration delta = sample - previous;
        report += Format("%" PRId64 ", %" PRId64 ", %.6f\n", sample.time_since_epoch().count(), delta.count(),
                         std::chrono::duration<double, std::milli>(delta).count());
        previous = sample;
    }
    WriteWholeFile(path, AsBytes(report));
}

}  // namespace vyrdax
