// A diagnostic stopwatch for write paths: stores one clock reading for each event and reports them at the
// end. It belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace vyrdax {

class TimingRecorder {
public:
    // Makes room for `count` readings and drops earlier ones. A count below 1 is ignored.
    void SetSampleCount(int32_t count);
    // When full, the recorder keeps its first readings (the default) or overwrites its oldest.
    void SetStopWhenFull(bool stop) { stop_when_full_ = stop; }
    void EnableStopWhenFull() { stop_when_full_ = true; }
    // Only noted in the report. Ignored unless it is above 0.
    void SetThreshold(float milliseconds);

    // Never allocates.
    void Mark();

    // Writes nothing when nothing was marked or the file cannot be made.
    void WriteReport(const std::string& path) const;

    size_t GetSampleCapacity() const { return samples_.size(); }
    bool IsFresh() const { return next_ == 0; }

private:
    std::vector<TimePoint> samples_;
    size_t next_ = 0;
    bool wrapped_ = false;
    bool stop_when_full_ = true;
    float threshold_ = 0;
};

}  // namespace vyrdax
