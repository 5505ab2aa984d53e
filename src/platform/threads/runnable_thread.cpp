#include "platform/threads/runnable_thread.h"

#include <stdexcept>

namespace vyrdax {
namespace {

constexpr uint32_t kStopPolls = 990;

}  // namespace

ORunnableThread::ORunnableThread(OIThreadRunnable& runnable, std::string name)
    : OThread(std::move(name), kStopPolls), runnable_(runnable) {
    if (!Start(ThreadPriority::AboveNormal)) throw std::runtime_error("Could Not Create Thread");
}

ORunnableThread::~ORunnableThread() {
    RequestStop();
    wake_.Set();
    StopAndJoin();
}

void ORunnableThread::Resume() {
    resumed_ = true;
    wake_.Set();
}

void ORunnableThread::Pause() {
    paused_ = true;
    resumed_ = false;
}

void ORunnableThread::Loop() {
    for (;;) {
        if (paused_) {
            wake_.Wait(kForever);
            paused_ = false;
        }
        if (IsStopRequested()) return;
        runnable_.Run();
        if (!busy_) SleepFor(1ms);
    }
}

}  // namespace vyrdax
