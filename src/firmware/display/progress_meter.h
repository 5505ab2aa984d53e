// Turns an amount of work done into a dialog's percentage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "firmware/display/update_dialog_box.h"

namespace vyrdax {

class ProgressMeter {
public:
    // All of `total` is shown as `full_percent`. The dialog is taken to stand at 0.
    ProgressMeter(IUpdateDialogBox& dialog, uint64_t total, int32_t full_percent = 100)
        : dialog_(dialog), total_(total), full_percent_(full_percent) {}

    // Tells the dialog only of a change, and nothing when the total is 0.
    void Show(uint64_t done) {
        if (total_ == 0) return;
        const auto percent = static_cast<int32_t>(std::min(done, total_) * full_percent_ / total_);
        if (std::exchange(shown_, percent) != percent) dialog_.SetProgress(percent);
    }

private:
    IUpdateDialogBox& dialog_;
    const uint64_t total_;
    const int32_t full_percent_;
    int32_t shown_ = 0;
};

}  // namespace vyrdax
