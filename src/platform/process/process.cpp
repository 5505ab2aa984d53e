#include "platform/process/process.h"

#include <ostream>

#include "platform/os/system.h"
#include "platform/text/strings.h"

namespace vyrdax {

cvyrProcess::BrokenPipeException::BrokenPipeException()
    : cvyrException("Broken pipe: " + os::LastSystemErrorText()) {}

bool cvyrProcess::Start(const CommandLine& command) {
    Record({}, JoinVector(command.arguments, ' ') + '\n');
    forced_exit_code_.reset();
    child_ = os::ChildProcess::Spawn(command);
    return child_ != nullptr;
}

std::optional<uint32_t> cvyrProcess::Run(const CommandLine& command, Milliseconds timeout,
                                         std::string& output, std::string_view input) {
    const Deadline deadline(timeout);
    if (!Start(command)) return std::nullopt;

    // Input and output take turns, so that neither pipe can fill up and hold the other.
    while (IsRunning() && (timeout >= kForever || !deadline.Expired())) {
        const size_t input_before = input.size();
        input = FeedInput(input);
        const std::string text = ReadAvailable();
        output += text;
        if (text.empty() && input.size() == input_before) SleepFor(1ms);
    }

    if (!Terminate(0)) throw UnkillableProcessException(child_->Id());
    output += ReadAvailable();
    if (forced_exit_code_) return std::nullopt;
    return GetExitCode();
}

// Writes what the pipe takes and returns the rest. A child may end without reading everything.
std::string_view cvyrProcess::FeedInput(std::string_view input) {
    if (!input.empty()) {
        const auto count = child_->Input().WriteSome(AsBytes(input));
        if (count) Record("> ", input.substr(0, *count));
        input.remove_prefix(count.value_or(input.size()));
    }
    if (input.empty()) child_->Input().Reset();
    return input;
}

size_t cvyrProcess::Available() const {
    if (!child_) throw ProcessNotRunningException();
    const auto count = child_->OutputWaiting();
    if (!count) throw BrokenPipeException();
    return *count;
}

std::string cvyrProcess::ReadAvailable() {
    Bytes buffer(Available());
    const auto count = child_->Output().ReadSome(buffer);
    if (!count) throw BrokenPipeException();
    std::string text(AsText(ByteView(buffer).first(*count)));
    Record("< ", text);
    return text;
}

void cvyrProcess::Write(std::string_view text) {
    if (!IsRunning()) throw ProcessNotRunningException();
    if (!child_->Input().WriteAll(AsBytes(text))) throw BrokenPipeException();
    Record("> ", text);
}

bool cvyrProcess::Terminate(uint32_t exit_code) {
    if (!IsRunning()) return true;
    if (!child_->Kill()) return false;
    forced_exit_code_ = exit_code;
    return true;
}

uint32_t cvyrProcess::GetExitCode() {
    if (!child_) throw ProcessNotRunningException();
    if (IsRunning()) return kStillRunning;
    const auto code = forced_exit_code_ ? forced_exit_code_ : child_->ExitCode();
    if (!code) throw cvyrException("The host has collected the child process and its exit code");
    return *code;
}

void cvyrProcess::Record(std::string_view direction, std::string_view text) {
    if (!transcript_ || text.empty()) return;
    *transcript_ << direction << text;
    if (text.ends_with('\n')) transcript_->flush();
}

}  // namespace vyrdax
