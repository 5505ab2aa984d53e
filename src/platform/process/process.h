// Runs a command-line program: feeds its input, collects its output and ends it when it takes too long.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/os/child_process.h"

namespace vyrdax {

class cvyrException : public std::runtime_error {
public:
    explicit cvyrException(const std::string& message, uint64_t value = 0)
        : runtime_error(message), value_(value) {}

    uint64_t GetValue() const { return value_; }

private:
    uint64_t value_;
};

// One thread drives it. A child that still runs when the object goes is left running.
class cvyrProcess {
public:
    struct BrokenPipeException : cvyrException {
        BrokenPipeException();
    };
    struct ProcessNotRunningException : cvyrException {
        ProcessNotRunningException() : cvyrException("Child process not running") {}
    };
    // The value is the child's process id.
    struct UnkillableProcessException : cvyrException {
        explicit UnkillableProcessException(uint32_t id)
            : cvyrException("Child process could not be killed", id) {}
    };

    static constexpr uint32_t kStillRunning = 259;

    // The transcript gets the command line and all traffic, but never the command's secret.
    explicit cvyrProcess(std::ostream* transcript = nullptr) : transcript_(transcript) {}

    bool Start(const CommandLine& command);

    // Starts the child, feeds it `input` and then the end of its input, and appends all that it writes to
    // `output`. Returns the exit code of a child that ended by itself; nothing when it could not be
    // started or was killed at the time-out.
    std::optional<uint32_t> Run(const CommandLine& command, Milliseconds timeout, std::string& output,
                                std::string_view input = {});

    // Standard output and standard error together. Neither waits.
    size_t Available() const;
    std::string ReadAvailable();

    // Both wait until the child has taken everything.
    void Write(std::string_view text);
    void WriteLine(std::string_view text) { Write(std::string(text) + '\n'); }

    bool IsRunning() { return child_ && !child_->HasEnded(); }
    // Kills a child that runs; GetExitCode then gives `exit_code`. False when it cannot be killed.
    bool Terminate(uint32_t exit_code);
    void Kill() { Terminate(0); }
    // kStillRunning until the child has ended. Throws cvyrException when the code cannot be known.
    uint32_t GetExitCode();

private:
    std::string_view FeedInput(std::string_view input);
    void Record(std::string_view direction, std::string_view text);

    std::ostream* transcript_;
    std::unique_ptr<os::ChildProcess> child_;
    std::optional<uint32_t> forced_exit_code_;
};

}  // namespace vyrdax
