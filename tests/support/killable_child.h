// A second process that takes hold of something and keeps it until it is killed.
#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <stdexcept>

namespace vyrdax::test {

// Make it before the test starts a thread.
class KillableChild {
public:
    // The body calls `hold`, which never returns, once it has what it is to keep. Waits for that.
    explicit KillableChild(const std::function<void(const std::function<void()>& hold)>& body) {
        int ready[2];
        if (pipe(ready) != 0 || (id_ = fork()) < 0) throw std::runtime_error("cannot start a child");
        char byte = 0;
        if (id_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            body([&] {
                if (write(ready[1], &byte, 1) != 1) _exit(1);
                while (true) pause();
            });
            _exit(1);
        }
        close(ready[1]);
        const bool holds = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        if (holds) return;
        Kill();
        throw std::runtime_error("the child took hold of nothing");
    }
    KillableChild(const KillableChild&) = delete;
    ~KillableChild() { Kill(); }

    void Kill() {
        if (id_ > 0 && kill(id_, SIGKILL) == 0) waitpid(id_, nullptr, 0);
        id_ = 0;
    }

private:
    pid_t id_ = 0;
};

}  // namespace vyrdax::test
