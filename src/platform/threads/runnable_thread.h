// A thread that repeats one step of work, and can be paused between steps.
#pragma once

#include <atomic>
#include <string>

#include "platform/threads/event.h"
#include "platform/threads/thread.h"

namespace vyrdax {

class OIThreadRunnable {
public:
    virtual void Run() = 0;

protected:
    ~OIThreadRunnable() = default;
};

// Declare it after everything that the step uses: its destructor waits for the step under way.
class ORunnableThread final : private OThread {
public:
    // Starts paused. Throws std::runtime_error("Could Not Create Thread").
    ORunnableThread(OIThreadRunnable& runnable, std::string name);
    ~ORunnableThread() override;

    // A Resume while the loop is stepping stays latched and cancels the next Pause, so work handed over
    // just as a step decides to pause is not left lying.
    void Resume();
    // Takes effect before the next step. A step may call it.
    void Pause();
    // From Resume until Pause.
    bool IsRunning() const { return resumed_; }

    // A busy loop does not rest 1 ms between steps; its step should wait instead.
    void SetBusy(bool busy) { busy_ = busy; }

private:
    void Run() override { Loop(); }
    void Loop();

    OIThreadRunnable& runnable_;
    OEvent wake_;
    std::atomic<bool> paused_ = true;
    std::atomic<bool> resumed_ = false;
    std::atomic<bool> busy_ = false;
};

}  // namespace vyrdax
