// The API debug log: a file with a line for what the library is asked to do and for how it went.
// Any thread of any layer may write; a thread of the log's own does the waiting for the disk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/os/file_descriptor.h"

namespace vyrdax {

enum class LogKind { Call, Message, Detail, Return };

class CLogging {
public:
    // The process's log. The library's start-up starts it and its shut-down stops it.
    static CLogging& Instance();

    ~CLogging() { Stop(); }

    // Begins a new file. False when the options leave the log off or it cannot be started.
    bool Start();
    // Writes what is queued, for four seconds at most, and closes the file. Not at once with Start.
    void Stop();
    bool IsEnabled() const { return accepting_; }

    void Write(std::string_view function, LogKind kind, std::string_view text);
    void WriteString(std::u16string_view function, LogKind kind, std::u16string_view text);

    // `tick` is the milliseconds since the system started.
    static std::string BuildFileName(std::string_view path, uint32_t tick);
    static std::string FormatUptime(uint32_t tick);

private:
    void LoggingMonitor();
    std::vector<std::string> TakeQueued();
    bool WriteLines(std::span<const std::string> lines);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> accepting_ = false;  // changed under the mutex
    std::vector<std::string> queue_;
    uint64_t next_line_ = 0;
    std::atomic<TimePoint> give_up_at_;  // set when the log stops accepting

    os::FileDescriptor file_;
    uint32_t process_id_ = 0;
    std::thread writer_;
};

// Ask before building a costly text.
inline bool ApiLogEnabled() {
    return CLogging::Instance().IsEnabled();
}

inline void ApiLog(std::string_view function, LogKind kind, std::string_view text) {
    CLogging::Instance().Write(function, kind, text);
}

}  // namespace vyrdax
