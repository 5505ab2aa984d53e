// The library's own progress display: a bar on the terminal when standard error is one, else lines of the
// text log.
#pragma once

#include <optional>
#include <string>

#include "firmware/display/update_dialog_box.h"
#include "platform/clock.h"

namespace vyrdax {

// For one thread at a time. It needs none of its own: the terminal does the blinking.
class cvyrobelFirmwareUpdateDialog final : public IUpdateDialogBox {
public:
    // Its title starts with the last text that a dialog of the process was given.
    cvyrobelFirmwareUpdateDialog();
    cvyrobelFirmwareUpdateDialog(const cvyrobelFirmwareUpdateDialog&) = delete;
    cvyrobelFirmwareUpdateDialog& operator=(const cvyrobelFirmwareUpdateDialog&) = delete;
    ~cvyrobelFirmwareUpdateDialog() override { Close(); }

    bool Show() override;
    // Returns no earlier than 2.5 s after Show, so that each step of an update can be read before the next;
    // at once when nothing is shown.
    bool Close() override;
    // Takes the display down without those pauses: for one that shows no step of an update, such as the wait
    // for an update's turn, which a close of the host's must end at once.
    void CloseAtOnce();
    // Shows that an update waits for its turn, with the busy mark and without the warning of a flash that
    // Show gives, since nothing flashes meanwhile: one line, at once, and nothing stays shown. The text is
    // not carried into the title of the next dialog.
    void ShowWait(std::string_view text);
    // Both are false while nothing is shown. A text is cut to 511 characters.
    bool SetText(std::string_view text) override;
    bool SetProgress(int32_t percent) override;

private:
    bool SetTitle(int32_t percent);
    void TakeDown();

    std::optional<TimePoint> shown_at_;
    bool on_terminal_ = false;
    std::string text_;
    int32_t bar_percent_ = 0;
    std::string last_line_;
};

}  // namespace vyrdax
