#include "platform/time/timing_recorder.h"

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

// Reads 1, 4, 9, 16... microseconds.
class TimingReport : public testing::Test, public Clock {
protected:
    TimingReport() : previous_(ReplaceClock(this)) {}
    ~TimingReport() override { ReplaceClock(previous_); }

    TimePoint Now() override {
        ++readings_;
        return TimePoint(readings_ * readings_ * 1us);
    }

    std::string AfterMarks(int capacity, int marks) {
        recorder_.SetSampleCount(capacity);
        for (int i = 0; i < marks; ++i) recorder_.Mark();
        recorder_.WriteReport(test::Root() / "report");
        return test::ReadFile(test::Root() / "report");
    }

    Clock* previous_;
    int readings_ = 0;
    TimingRecorder recorder_;
};

TEST_F(TimingReport, KeepsTheFirstMarks) {
    recorder_.SetThreshold(2.5F);
    recorder_.SetThreshold(-1);
    const std::string report = AfterMarks(2, 3);
    EXPECT_THAT(report, testing::HasSubstr("# Threshold Mark: 2.5\n"));
    EXPECT_THAT(report, testing::EndsWith("(Calc)\n1000, 0, 0.000000\n4000, 3000, 0.003000\n"));
}

TEST_F(TimingReport, ListsWrappedMarksOldestFirst) {
    recorder_.SetStopWhenFull(false);
    EXPECT_EQ(AfterMarks(0, 1), "");
    EXPECT_EQ(AfterMarks(3, 0), "");
    EXPECT_THAT(
        AfterMarks(3, 4),
        testing::EndsWith("(Calc)\n4000, 0, 0.000000\n9000, 5000, 0.005000\n16000, 7000, 0.007000\n"));
}

}  // namespace
}  // namespace vyrdax
