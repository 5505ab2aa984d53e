// Opens at once: the slowest of the whole fleet's opens, from threads of one process and from processes of
// their own, over one open alone in the same way. Opens of current devices search side by side, so a crowd
// should cost about what one open costs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/host_side.h"
#include "bench/process_usage.h"

namespace vyrdax::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kAloneTries = 3;
// Every stage of a crowd of processes, from the start to the last report, ends within this or fails.
constexpr auto kStageLimit = 60s;

// An opener's descriptors, the same in every opener: it reads the start and the leave as the end of their
// pipes, and writes one byte for each step to the report pipe.
constexpr int kStartDescriptor = 3;
constexpr int kReportDescriptor = 4;
constexpr int kLeaveDescriptor = 5;
constexpr char kReady = 'r';
constexpr char kOpened = 'o';
constexpr char kFailed = 'f';

std::string RecordText(const DaxDevice& record) {
    std::string text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (size_t i = 0; i < sizeof record; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

bool ReadRecord(const char* text, DaxDevice& record) {
    if (std::strlen(text) != 2 * sizeof record) return false;
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (size_t i = 0; i < sizeof record; ++i) {
        unsigned value = 0;
        if (std::sscanf(text + 2 * i, "%2x", &value) != 1) return false;
        bytes[i] = static_cast<unsigned char>(value);
    }
    return true;
}

// Blocks until the other end of the pipe is closed.
void AwaitEnd(int descriptor) {
    for (;;) {
        char byte = 0;
        const ssize_t got = read(descriptor, &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR)) return;
    }
}

// Seconds from the start to the last open of `count` devices, each opened by a thread of its own.
double ThreadCrowd(Bench& bench, int count) {
    std::latch ready(count);
    std::promise<void> start;
    const std::shared_future<void> started = start.get_future().share();
    std::vector<std::chrono::steady_clock::time_point> ends(count);
    std::vector<DaxHandle> handles(count, 0);
    std::vector<std::thread> openers;
    openers.reserve(count);
    for (int i = 0; i < count; ++i) {
        openers.emplace_back([&, i] {
            ready.count_down();
            started.wait();
            bench.library.vyrdaxOpenDevice(&bench.devices[i], &handles[i], nullptr, 0,
                                           DAX_OPEN_NO_FIRMWARE_UPDATE, nullptr);
            ends[i] = std::chrono::steady_clock::now();
        });
    }
    ready.wait();
    const auto begun = std::chrono::steady_clock::now();
    start.set_value();
    for (auto& opener : openers) opener.join();
    const bool all_opened = std::count(handles.begin(), handles.end(), 0) == 0;
    for (const DaxHandle handle : handles) {
        if (handle != 0) CloseDevice(bench, handle);
    }
    if (!all_opened) throw std::runtime_error("an open of a crowd of threads failed");
    return std::chrono::duration<double>(*std::max_element(ends.begin(), ends.end()) - begun).count();
}

class Pipe {
public:
    Pipe() {
        int ends[2];
        // Above the descriptors that the openers receive them as, so that placing one cannot close another.
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        read_ = fcntl(ends[0], F_DUPFD_CLOEXEC, 10);
        write_ = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
        close(ends[0]);
        close(ends[1]);
        if (read_ < 0 || write_ < 0) throw std::runtime_error("cannot place a pipe");
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }

    int Read() const { return read_; }
    int Write() const { return write_; }
    void CloseRead() { Close(read_); }
    void CloseWrite() { Close(write_); }

private:
    static void Close(int& descriptor) {
        if (descriptor >= 0) close(descriptor);
        descriptor = -1;
    }

    int read_;
    int write_;
};

// A crowd of opener processes: started together, ended together, and killed when one does not keep to the
// stage's limit.
class ProcessCrowd {
public:
    explicit ProcessCrowd(Bench& bench, int count) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, start_.Read(), kStartDescriptor);
        posix_spawn_file_actions_adddup2(&actions, report_.Write(), kReportDescriptor);
        posix_spawn_file_actions_adddup2(&actions, leave_.Read(), kLeaveDescriptor);
        posix_spawn_file_actions_addclosefrom_np(&actions, kLeaveDescriptor + 1);
        char program[] = "/proc/self/exe";
        char option[] = "--open";
        for (int i = 0; i < count; ++i) {
            std::string record = RecordText(bench.devices[i]);
            char* arguments[] = {program, option, record.data(), nullptr};
            pid_t child = 0;
            if (posix_spawn(&child, program, &actions, nullptr, arguments, environ) != 0) break;
            children_.push_back(child);
        }
        posix_spawn_file_actions_destroy(&actions);
        start_.CloseRead();
        report_.CloseWrite();
        leave_.CloseRead();
        if (static_cast<int>(children_.size()) != count) {
            End();
            throw std::runtime_error("cannot start an opener");
        }
    }
    ProcessCrowd(const ProcessCrowd&) = delete;
    ProcessCrowd& operator=(const ProcessCrowd&) = delete;
    ~ProcessCrowd() { End(); }

    // Seconds from the start to the last open.
    double Run() {
        AwaitReports(kReady);
        const auto begun = std::chrono::steady_clock::now();
        start_.CloseWrite();
        AwaitReports(kOpened);
        return SecondsSince(begun);
    }

private:
    // Lets every opener close its device and end; kills those that do not end within the limit.
    void End() {
        start_.CloseWrite();
        leave_.CloseWrite();
        const auto end = std::chrono::steady_clock::now() + kStageLimit;
        for (const pid_t child : children_) {
            while (waitpid(child, nullptr, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > end) {
                    kill(child, SIGKILL);
                    waitpid(child, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(1ms);
            }
        }
        children_.clear();
    }

    // One report of each opener.
    void AwaitReports(char wanted) {
        const auto end = std::chrono::steady_clock::now() + kStageLimit;
        for (size_t reports = 0; reports < children_.size();) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd ready{.fd = report_.Read(), .events = POLLIN, .revents = 0};
            char report = 0;
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1 ||
                read(report_.Read(), &report, 1) != 1 || report == kFailed) {
                throw std::runtime_error("an opener of a crowd of processes failed");
            }
            if (report == wanted) ++reports;
        }
    }

    Pipe start_;
    Pipe report_;
    Pipe leave_;
    std::vector<pid_t> children_;
};

double Alone(const auto& crowd) {
    std::vector<double> tries;
    tries.reserve(kAloneTries);
    for (int i = 0; i < kAloneTries; ++i) tries.push_back(crowd(1));
    return Median(tries);
}

}  // namespace

void MeasureOpenCrowds(Bench& bench) {
    const auto threads = [&](int count) { return ThreadCrowd(bench, count); };
    const auto processes = [&](int count) { return ProcessCrowd(bench, count).Run(); };
    const double thread_alone = Alone(threads);
    const double thread_crowd = threads(kFleetSize);
    const double process_alone = Alone(processes);
    const double process_crowd = processes(kFleetSize);

    Note("open_alone_milliseconds", thread_alone * 1e3);
    Note("open_crowd_threads_milliseconds", thread_crowd * 1e3);
    Note("open_alone_process_milliseconds", process_alone * 1e3);
    Note("open_crowd_processes_milliseconds", process_crowd * 1e3);
    Report("open_crowd_threads_ratio", thread_crowd / thread_alone);
    Report("open_crowd_processes_ratio", process_crowd / process_alone);
}

int RunOpener(const char* record_text) {
    DaxDevice record{};
    if (!ReadRecord(record_text, record)) return 2;
    HostLibrary library;
    const auto report = [](char step) { return write(kReportDescriptor, &step, 1) == 1; };
    if (!report(kReady)) return 1;
    AwaitEnd(kStartDescriptor);
    DaxHandle handle = 0;
    const bool opened =
        library.vyrdaxOpenDevice(&record, &handle, nullptr, 0, DAX_OPEN_NO_FIRMWARE_UPDATE, nullptr) != 0;
    report(opened ? kOpened : kFailed);
    AwaitEnd(kLeaveDescriptor);
    if (opened) {
        library.vyrdaxClosePort(handle, nullptr);
        library.vyrdaxFreeObject(handle);
    }
    return opened ? 0 : 1;
}

}  // namespace vyrdax::bench
