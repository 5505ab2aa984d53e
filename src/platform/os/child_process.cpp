#include "platform/os/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include "platform/os/files.h"
#include "platform/os/signal_mask.h"

namespace vyrdax::os {
namespace {

constexpr int kSecretDescriptor = 3;
constexpr Milliseconds kKillTimeout = 10s;

// Children that outlived their objects; 0 is a free place. Any beyond these stay zombies until the
// host ends.
constinit std::atomic<pid_t> abandoned[64] = {};

void Abandon(pid_t child) {
    for (auto& place : abandoned) {
        pid_t empty = 0;
        if (place.compare_exchange_strong(empty, child)) return;
    }
}

void ReapAbandoned() {
    for (auto& place : abandoned) {
        pid_t child = place;
        if (child != 0 && waitpid(child, nullptr, WNOHANG) != 0) place.compare_exchange_strong(child, 0);
    }
}

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

// Both ends lie above the numbers that the child's are given, even if the host has closed those.
std::optional<Pipe> MakePipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    const auto lifted = [](const FileDescriptor& end) {
        return FileDescriptor(fcntl(end.Get(), F_DUPFD_CLOEXEC, kSecretDescriptor + 1));
    };
    Pipe pipe{lifted(FileDescriptor(ends[0])), lifted(FileDescriptor(ends[1]))};
    if (!pipe.read || !pipe.write) return std::nullopt;
    return pipe;
}

// A pipe that holds the secret and then ends.
FileDescriptor SecretPipe(std::string_view secret) {
    auto pipe = MakePipe();
    if (!pipe || secret.size() > PIPE_BUF || !pipe->write.WriteAll(AsBytes(secret))) return {};
    return std::move(pipe->read);
}

class SpawnPlan {
public:
    SpawnPlan() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        // With SIGPIPE blocked, a flasher that is left running survives the closing of its output.
        const sigset_t blocked = SignalSet({SIGPIPE});
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &blocked);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        posix_spawnattr_setflags(&attributes_,
                                 POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;
    ~SpawnPlan() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }

    // The child's descriptors, from 0 on.
    bool Give(std::initializer_list<const FileDescriptor*> descriptors) {
        int number = 0;
        for (const FileDescriptor* descriptor : descriptors) {
            if (posix_spawn_file_actions_adddup2(&actions_, descriptor->Get(), number++) != 0) return false;
        }
        return posix_spawn_file_actions_addclosefrom_np(&actions_, number) == 0;
    }

    bool WorkIn(const std::string& folder) {
        return folder.empty() || posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()) == 0;
    }

    std::optional<pid_t> Start(std::vector<std::string> arguments) const {
        if (arguments.empty()) return std::nullopt;
        arguments.front() = NativePath(arguments.front());
        std::vector<char*> pointers;
        for (std::string& argument : arguments) {
            if (argument.find('\0') != std::string::npos) return std::nullopt;
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, pointers[0], &actions_, &attributes_, pointers.data(), environ) != 0) {
            return std::nullopt;
        }
        return child;
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

ChildProcess::ChildProcess(int id, FileDescriptor input, FileDescriptor output)
    : id_(id), input_(std::move(input)), output_(std::move(output)) {}

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const CommandLine& command) {
    ReapAbandoned();
    auto input = MakePipe();
    auto output = MakePipe();
    const FileDescriptor secret = SecretPipe(command.secret);
    if (!input || !output || !secret) return nullptr;
    if (!input->write.SetNonBlocking() || !output->read.SetNonBlocking()) return nullptr;

    SpawnPlan plan;
    if (!plan.Give({&input->read, &output->write, &output->write, &secret})) return nullptr;
    if (!plan.WorkIn(NativePath(command.working_folder))) return nullptr;
    const auto child = plan.Start(command.arguments);
    if (!child) return nullptr;
    return std::unique_ptr<ChildProcess>(
        new ChildProcess(*child, std::move(input->write), std::move(output->read)));
}

ChildProcess::~ChildProcess() {
    if (!HasEnded()) Abandon(id_);
}

std::optional<size_t> ChildProcess::OutputWaiting() const {
    int count = 0;
    if (ioctl(output_.Get(), FIONREAD, &count) != 0) return std::nullopt;
    return count;
}

bool ChildProcess::HasEnded() {
    if (ended_) return true;
    int status = 0;
    const pid_t reaped = waitpid(id_, &status, WNOHANG);
    if (reaped > 0) exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ended_ = reaped != 0;
    return ended_;
}

bool ChildProcess::Kill() {
    if (HasEnded()) return true;
    return kill(-id_, SIGKILL) == 0 ? PollUntil(kKillTimeout, 1ms, [this] { return HasEnded(); })
                                    : HasEnded();
}

}  // namespace vyrdax::os
