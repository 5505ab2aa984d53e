#include "platform/log/api_log.h"

#include <memory>
#include <utility>

#include "platform/no_destructor.h"
#include "platform/options/options.h"
#include "platform/os/shared_file.h"
#include "platform/os/system.h"
#include "platform/os/thread_control.h"
#include "platform/text/encoding.h"
#include "platform/text/format.h"

namespace vyrdax {
namespace {

constexpr std::string_view kHeading = "Line,Time (ms), Function, Data Type, Data\r\n";
constexpr const char* kKindNames[] = {"Call", "Message", "Detail", "Return"};
constexpr Milliseconds kStopGrace = 100ms;
constexpr Milliseconds kDrainLimit = 4s;

uint32_t Tick() {
    return static_cast<uint32_t>(os::Uptime().count());
}

}  // namespace

CLogging& CLogging::Instance() {
    static NoDestructor<CLogging> log;
    return *log;
}

std::string CLogging::BuildFileName(std::string_view path, uint32_t tick) {
    const size_t name = path.find_last_of("/\\") + 1;
    const size_t dot = std::min(path.find('.', name), path.size());
    return std::string(path).insert(dot, '_' + std::to_string(static_cast<int32_t>(tick)));
}

std::string CLogging::FormatUptime(uint32_t tick) {
    return Format("%02u:%02u:%02u-%03u ", tick / 3'600'000 % 24, tick / 60'000 % 60, tick / 1000 % 60,
                  tick % 1000);
}

bool CLogging::Start() {
    if (accepting_) return true;
    if (ReadIntOption("EnableAPIDebugLog", 0) != 1) return false;
    const auto path = ReadOptionValue("APIDebugLogPath");
    if (!path) return false;
    file_ = os::OpenLogFile(BuildFileName(*path, Tick()), os::LogFileMode::Replace);
    if (!file_) return false;
    file_.WriteAll(AsBytes(kHeading));

    const std::lock_guard lock(mutex_);
    next_line_ = 0;
    give_up_at_ = TimePoint::max();
    process_id_ = os::CurrentProcessId();
    writer_ = os::StartThread("LoggingMonitor", ThreadPriority::Normal, [this] { LoggingMonitor(); });
    accepting_ = writer_.joinable();
    if (!accepting_) file_.Reset();
    return accepting_;
}

void CLogging::Stop() {
    if (!accepting_) return;
    if (process_id_ == os::CurrentProcessId()) {
        SleepFor(kStopGrace);  // for the last words of other threads
        {
            const std::lock_guard lock(mutex_);
            accepting_ = false;
            give_up_at_ = Now() + kDrainLimit;
        }
        changed_.notify_one();
        writer_.join();
        queue_ = std::vector<std::string>();
    } else {
        // A forked copy of the host has no writer to wait for.
        accepting_ = false;
        std::construct_at(&writer_);
    }
    file_.Reset();
}

void CLogging::Write(std::string_view function, LogKind kind, std::string_view text) {
    if (!accepting_ || process_id_ != os::CurrentProcessId()) return;
    std::string line = " [" + FormatUptime(Tick()) + "] ";
    line.append(function).append(": ").append(kKindNames[static_cast<size_t>(kind) % std::size(kKindNames)]);
    line.append(",").append(text).append("\r\n");

    const std::lock_guard lock(mutex_);
    if (!accepting_) return;
    queue_.push_back(std::to_string(next_line_++) + line);
    changed_.notify_one();
}

void CLogging::WriteString(std::u16string_view function, LogKind kind, std::u16string_view text) {
    if (accepting_) Write(WStringToUtf8(function), kind, WStringToUtf8(text));
}

// Waits for lines; there are none only when the log has stopped.
std::vector<std::string> CLogging::TakeQueued() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty() || !accepting_; });
    return std::exchange(queue_, {});
}

bool CLogging::WriteLines(std::span<const std::string> lines) {
    constexpr size_t kLinesPerPass = 20;
    for (size_t first = 0; first < lines.size(); first += kLinesPerPass) {
        if (Now() >= give_up_at_.load()) {
            os::WriteDebuggerOutput("CLogging::LoggingMonitor() Timed out while still writing messages!\n");
            return false;
        }
        std::string pass;
        for (const auto& line : lines.subspan(first, std::min(kLinesPerPass, lines.size() - first))) {
            pass += line;
        }
        os::WriteDebuggerOutput(pass);
        file_.WriteAll(AsBytes(pass));
    }
    return true;
}

void CLogging::LoggingMonitor() {
    os::WriteDebuggerOutput("LoggingMonitor starting!\r\n");
    for (;;) {
        const auto lines = TakeQueued();
        if (lines.empty() || !WriteLines(lines)) break;
    }
    os::WriteDebuggerOutput("CLogging::LoggingMonitor() EXITING!\n");
}

}  // namespace vyrdax
