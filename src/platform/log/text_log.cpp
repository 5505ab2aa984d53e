#include "platform/log/text_log.h"

#include <atomic>

#include "platform/no_destructor.h"
#include "platform/options/options.h"
#include "platform/os/local_time.h"
#include "platform/os/shared_file.h"
#include "platform/os/system.h"
#include "platform/text/encoding.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/time/time_text.h"

namespace vyrdax {
namespace {

constexpr uint64_t kLinesBetweenSizeChecks = 100;

constexpr struct {
    LogLevel level;
    std::string_view name;
    char letter;
} kLevels[] = {
    {LogLevel::Verbose, "verbose", 'V'}, {LogLevel::Debug, "debug", 'D'}, {LogLevel::Info, "info", 'I'},
    {LogLevel::Warning, "warning", 'W'}, {LogLevel::Error, "error", 'E'}, {LogLevel::Fatal, "fatal", 'F'},
};

LogLevel LevelNamed(std::string_view name) {
    for (const auto& row : kLevels) {
        if (EqualsNoCase(name, row.name)) return row.level;
    }
    return LogLevel::Info;
}

std::string FormatMessage(LogLevel level, std::string_view tag, std::string_view text) {
    std::string message = "?/";
    for (const auto& row : kLevels) {
        if (row.level == level) message[0] = row.letter;
    }
    return message.append(tag).append(": ").append(text);
}

constinit std::atomic<ProblemLog*> process_problems = nullptr;
constinit std::atomic<Logger*> process_logger = nullptr;
// Taken around a fork in the place of the logger's locks while there is no logger.
constinit std::mutex unmade_problems;
constinit std::mutex unmade_logger;

// Runs after the library's other destructors, so that unloading leaves nothing on the heap.
[[gnu::destructor(101)]] void ReleaseProblems() {
    if (ProblemLog* const problems = process_problems) problems->Clear();
}

}  // namespace

void LogMessage(LogLevel level, std::string_view tag, std::string_view text) {
    Logger::Instance().Write(level, tag, text);
}

void LogMessageW(LogLevel level, std::u16string_view tag, std::u16string_view text) {
    LogMessage(level, WStringToUtf8(tag), WStringToUtf8(text));
}

std::string FormatLogLine(LogLevel level, std::string_view tag, std::string_view text) {
    const std::tm now = os::LocalFields(std::time(nullptr)).value_or(std::tm{});
    return Format("[%04d-%02d-%02d %02d:%02d:%02d] ", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                  now.tm_hour, now.tm_min, now.tm_sec) +
           FormatMessage(level, tag, text) + '\n';
}

void ProblemLog::Add(std::string_view source, std::string_view message, uint32_t number,
                     std::string_view detail) {
    const std::lock_guard lock(mutex_);
    if (entries_.size() >= kCapacity) return;
    entries_.push_back(
        JoinVector<std::string>({std::string(source), std::to_string(number), std::string(message),
                                 FormatLocalTimeNow(LocalTimeStyle::DateTime), std::string(detail)},
                                '|'));
    LogMessage(LogLevel::Error, "Problem Log", entries_.back());
}

void ProblemLog::Clear() {
    const std::lock_guard lock(mutex_);
    entries_ = std::vector<std::string>();
}

std::vector<std::string> ProblemLog::Entries() const {
    const std::lock_guard lock(mutex_);
    return entries_;
}

Logger& Logger::Instance() {
    static Logger& instance = []() -> Logger& {
        static NoDestructor<Logger> logger;
        process_problems = &logger->Problems();
        process_logger = &*logger;
        return *logger;
    }();
    return instance;
}

// Each is held for a line, or for a read of the options. A logger that is not made yet is not made for a
// fork, which would read the options.
const ForkRegistration Logger::kProblemsFork(ForkStage::ProblemLog, HoldAroundFork<ProblemsMutex>());
const ForkRegistration Logger::kFork(ForkStage::TextLog, HoldAroundFork<Mutex>());

std::mutex& Logger::ProblemsMutex() {
    return process_problems ? process_problems.load()->mutex_ : unmade_problems;
}

std::mutex& Logger::Mutex() {
    return process_logger ? process_logger.load()->mutex_ : unmade_logger;
}

void Logger::LoadConfiguration() {
    const std::lock_guard lock(mutex_);
    const auto level = ReadOptionValue("LogMinimumLevel");
    enabled_ = ReadBoolOption("LogEnabled", true);
    minimum_level_ = level ? LevelNamed(*level) : kSilent;
    to_file_ = ReadBoolOption("LogOutputToFile", false);
    path_[ReadOptionValue("LogOutputFilePath").value_or("ostv.log").copy(path_, sizeof path_ - 1)] = '\0';
    max_file_mib_ = ReadIntOption("LogMaxFileSizeMB", 10);
}

void Logger::Write(LogLevel level, std::string_view tag, std::string_view text) {
    const std::lock_guard lock(mutex_);
    if (!enabled_ || level < minimum_level_) return;
    if (to_file_) {
        WriteToFile(FormatLogLine(level, tag, text));
    } else {
        os::WriteDebuggerOutput("[Telvaro 3] " + FormatMessage(level, tag, text));
    }
}

// The file is opened for each line: another process may have rotated it, and nothing is left to close
// when the library is unloaded.
void Logger::WriteToFile(std::string_view line) {
    const os::FileDescriptor file = os::OpenLogFile(path_, os::LogFileMode::Append);
    file.WriteAll(AsBytes(line));
    if (lines_written_++ % kLinesBetweenSizeChecks != 0) return;
    const auto size = os::LogFileSize(file);
    if (size && *size >> 20 >= max_file_mib_) os::RenameLogFile(path_, std::string(path_) + ".prev");
}

}  // namespace vyrdax
