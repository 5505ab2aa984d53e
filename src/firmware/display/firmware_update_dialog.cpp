#include "firmware/display/firmware_update_dialog.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "platform/log/text_log.h"
#include "platform/no_destructor.h"
#include "platform/os/system.h"
#include "platform/text/encoding.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax {
namespace {

constexpr std::string_view kDefaultTitle = "VYR Firmware Update";
constexpr std::string_view kWarning = "WARNING: DO NOT DISCONNECT OR POWER OFF DEVICE WHILE FLASHING!";
constexpr size_t kMaxTextLength = 511;
constexpr size_t kBarWidth = 20;

// The steps of an update follow one another across these pauses, so they are kept without a terminal too.
constexpr Milliseconds kShortestShowing = 2000ms;
constexpr Milliseconds kPauseAfterClosing = 500ms;

std::string OneLine(std::string_view text) {
    std::u16string wide = Utf8ToWString(text);
    wide.resize(std::min(wide.size(), kMaxTextLength));
    std::ranges::replace_if(
        wide, [](char16_t c) { return c < u' '; }, u' ');
    return WStringToUtf8(wide);
}

// The last text of any dialog of the process: the next one shows it in its title until it is given its own.
// It is never destroyed, since an update's thread may still set it while the host's process exits, and it
// holds nothing on the heap, so that nothing of it is left behind when the library is unloaded.
class RememberedText {
public:
    std::string Get() {
        const std::scoped_lock lock(mutex_);
        return {text_.data(), length_};
    }
    // A text of OneLine's, which always fits.
    void Set(std::string_view text) {
        const std::scoped_lock lock(mutex_);
        length_ = text.copy(text_.data(), text_.size());
    }
    std::mutex& Mutex() { return mutex_; }

private:
    std::mutex mutex_;
    // Each UTF-16 unit of a text cut to its length takes at most three bytes in UTF-8.
    std::array<char, kMaxTextLength * 3> text_{};
    size_t length_ = 0;
};

RememberedText& Remembered() {
    static NoDestructor<RememberedText> remembered;
    return *remembered;
}

std::mutex& RememberedMutex() {
    return Remembered().Mutex();
}

const ForkRegistration kFork(ForkStage::UpdateDialog, HoldAroundFork<RememberedMutex>());

std::string Blinking(std::string_view text) {
    return std::string("\x1b[5m").append(text).append("\x1b[0m");
}

std::string Bar(int32_t percent) {
    if (percent < 0) return '[' + Blinking(std::string(kBarWidth, '~')) + ']';
    std::string bar(static_cast<size_t>(std::min(percent, 100)) * kBarWidth / 100, '#');
    bar.resize(kBarWidth, ' ');
    return '[' + bar + ']';
}

// Wrapping is off meanwhile: a line that wrapped could not be drawn over.
void RedrawLine(std::string_view line) {
    os::WriteStandardError(std::string("\r\x1b[K\x1b[?7l").append(line).append("\x1b[?7h"));
}

}  // namespace

cvyrobelFirmwareUpdateDialog::cvyrobelFirmwareUpdateDialog() : text_(Remembered().Get()) {}

bool cvyrobelFirmwareUpdateDialog::Show() {
    const bool was_shown = shown_at_.has_value();
    shown_at_ = Now();
    if (was_shown) return true;

    on_terminal_ = os::StandardErrorIsTerminal();
    if (on_terminal_) {
        os::WriteStandardError("\x1b[1;31m" + Blinking(kWarning) + '\n');
    } else {
        LogMessage(LogLevel::Warning, kDefaultTitle, kWarning);
    }
    bar_percent_ = 0;
    last_line_.clear();
    return SetTitle(kProgressBusy);
}

bool cvyrobelFirmwareUpdateDialog::Close() {
    if (!shown_at_) return true;
    const Duration shown_for = Now() - *shown_at_;
    if (shown_for < kShortestShowing) SleepFor(kShortestShowing - shown_for);
    TakeDown();
    SleepFor(kPauseAfterClosing);
    return true;
}

void cvyrobelFirmwareUpdateDialog::CloseAtOnce() {
    if (shown_at_) TakeDown();
}

void cvyrobelFirmwareUpdateDialog::ShowWait(std::string_view text) {
    CloseAtOnce();
    const std::string line = OneLine(text);
    if (os::StandardErrorIsTerminal()) {
        os::WriteStandardError(Bar(kProgressBusy) + ' ' + line + '\n');
    } else {
        // Where the warning would have stood.
        LogMessage(LogLevel::Warning, kDefaultTitle, line);
    }
}

void cvyrobelFirmwareUpdateDialog::TakeDown() {
    shown_at_.reset();
    if (on_terminal_) os::WriteStandardError("\n");
}

bool cvyrobelFirmwareUpdateDialog::SetText(std::string_view text) {
    text_ = OneLine(text);
    Remembered().Set(text_);
    return SetTitle(kProgressBusy);
}

bool cvyrobelFirmwareUpdateDialog::SetProgress(int32_t percent) {
    bar_percent_ = percent;
    return SetTitle(percent);
}

bool cvyrobelFirmwareUpdateDialog::SetTitle(int32_t percent) {
    if (!shown_at_) return false;
    std::string line = on_terminal_ ? Bar(bar_percent_) + ' ' : "";
    if (percent >= 0) line += std::to_string(percent) + "% ";
    line += text_.empty() ? kDefaultTitle : text_;
    if (line == last_line_) return true;

    if (on_terminal_) {
        RedrawLine(line);
    } else {
        LogMessage(LogLevel::Info, kDefaultTitle, line);
    }
    last_line_ = std::move(line);
    return true;
}

UpdateDialog::UpdateDialog(IUpdateDialogBox* lent)
    : owned_(lent == nullptr ? std::make_unique<cvyrobelFirmwareUpdateDialog>() : nullptr),
      dialog_(lent == nullptr ? owned_.get() : lent) {}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::ShowWait(std::string_view text) const {
    if (owned_) {
        owned_->ShowWait(text);
        return;
    }
    dialog_->Show();
    dialog_->SetText(text);
    dialog_->SetProgress(kProgressBusy);
    dialog_->Close();
}

void UpdateDialog::CloseAtOnce() const {
    if (owned_) {
        owned_->CloseAtOnce();
    } else {
        dialog_->Close();
    }
}

}  // namespace vyrdax
