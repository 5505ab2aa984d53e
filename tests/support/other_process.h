// A forked process that takes hold of something and keeps it until it is killed.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace vyrdax::test {

class OtherProcess {
public:
    // Runs `take_hold` in the other process, which keeps the result. Returns when that is done. Make it
    // before this process takes holds of its own: a fork shares those.
    template <typename TakeHold>
    explicit OtherProcess(TakeHold take_hold) {
        int ready[2];
        if (pipe(ready) != 0 || (id_ = fork()) < 0) std::abort();
        if (id_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            [[maybe_unused]] const auto held = take_hold();
            close(ready[1]);
            for (;;) pause();
        }
        close(ready[1]);
        char none;
        if (read(ready[0], &none, 1) != 0) std::abort();
        close(ready[0]);
    }
    OtherProcess(const OtherProcess&) = delete;
    ~OtherProcess() { Kill(); }

    void Kill() {
        if (id_ == 0) return;
        kill(id_, SIGKILL);
        waitpid(std::exchange(id_, 0), nullptr, 0);
    }

private:
    pid_t id_ = 0;
};

}  // namespace vyrdax::test
