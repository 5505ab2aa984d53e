// The host's progress callback as the text-command device object calls it: each new text starts at 0 percent.
#pragma once

#include <vyrdax/firmware.h>

#include <string>
#include <utility>

#include "firmware/display/update_dialog_box.h"
#include "platform/text/encoding.h"

namespace vyrdax {

class CUserUpdateDialogBox final : public IUpdateDialogBox {
public:
    // With a null callback nothing is shown.
    explicit CUserUpdateDialogBox(DaxReflashCallback callback) : callback_(callback) {}

    bool Show() override { return true; }
    bool Close() override { return true; }

    bool SetText(std::string_view text) override {
        const std::u16string previous = std::exchange(text_, Utf8ToWString(text));
        return SetProgress(text_ == previous ? percent_ : 0);
    }

    bool SetProgress(int32_t percent) override {
        percent_ = percent;
        if (callback_) callback_(text_.c_str(), percent_);
        return true;
    }

private:
    DaxReflashCallback callback_;
    std::u16string text_;
    int32_t percent_ = 0;
};

}  // namespace vyrdax
