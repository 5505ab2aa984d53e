// The levelled diagnostic log. It is silent until the option LogMinimumLevel is set, any thread may
// write to it at any time up to the end of the process, and it reports no failure of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/threads/fork_hooks.h"

namespace vyrdax {

enum class LogLevel : uint8_t { Verbose = 0, Debug = 10, Info = 20, Warning = 30, Error = 40, Fatal = 50 };

// `tag` names the writer.
void LogMessage(LogLevel level, std::string_view tag, std::string_view text);
void LogMessageW(LogLevel level, std::u16string_view tag, std::u16string_view text);

// A line of the log file, stamped with the local time.
std::string FormatLogLine(LogLevel level, std::string_view tag, std::string_view text);

// The first problems of the process. Each is also logged as an error.
class ProblemLog {
public:
    static constexpr size_t kCapacity = 65'000;

    void Add(std::string_view source, std::string_view message, uint32_t number, std::string_view detail);
    void Clear();
    std::vector<std::string> Entries() const;

private:
    friend class Logger;  // for a fork

    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

class Logger {
public:
    // Reads the options when it is first used.
    static Logger& Instance();

    Logger() { LoadConfiguration(); }

    void LoadConfiguration();
    void Write(LogLevel level, std::string_view tag, std::string_view text);
    ProblemLog& Problems() { return problems_; }

private:
    static constexpr LogLevel kSilent{60};

    void WriteToFile(std::string_view line);

    static std::mutex& ProblemsMutex();
    static std::mutex& Mutex();

    static const ForkRegistration kProblemsFork;
    static const ForkRegistration kFork;

    std::mutex mutex_;
    bool enabled_ = true;
    LogLevel minimum_level_ = kSilent;
    bool to_file_ = false;
    char path_[4096] = {};  // not on the heap: the process's logger is never destroyed
    uint32_t max_file_mib_ = 0;
    uint64_t lines_written_ = 0;

    ProblemLog problems_;
};

}  // namespace vyrdax
