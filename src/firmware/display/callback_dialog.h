// A progress display that is the host's callback.
#pragma once

#include <vyrdax/firmware.h>

#include <string>

#include "firmware/display/update_dialog_box.h"
#include "platform/text/encoding.h"

namespace vyrdax {

// Each change of the text or the percentage calls the callback, unless that is null, with both.
class CallbackUpdateDialog : public IUpdateDialogBox {
public:
    explicit CallbackUpdateDialog(DaxReflashCallback callback) : callback_(callback) {}

    bool Show() override { return true; }
    bool Close() override { return true; }

    bool SetText(std::string_view text) override {
        text_ = Utf8ToWString(text);
        return SetProgress(percent_);
    }

    bool SetProgress(int32_t percent) override {
        percent_ = percent;
        if (callback_) callback_(text_.c_str(), percent_);
        return true;
    }

protected:
    std::u16string text_;
    int32_t percent_ = 0;

private:
    DaxReflashCallback callback_;
};

}  // namespace vyrdax
