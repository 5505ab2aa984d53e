// A progress display that is the host's callback.
#pragma once

#include <vyrdax/firmware.h>

#include <optional>
#include <string>
#include <utility>

#include "firmware/display/update_callbacks.h"
#include "firmware/display/update_dialog_box.h"
#include "platform/text/encoding.h"

namespace vyrdax {

// Each change of the text or the percentage calls the callback, unless that is null, with both. With
// `changes_only`, a call that would tell the host what the last one told it is left out.
class CallbackUpdateDialog : public IUpdateDialogBox {
public:
    explicit CallbackUpdateDialog(DaxReflashCallback callback, bool changes_only = false)
        : callback_(callback), changes_only_(changes_only) {}

    bool Show() override { return true; }
    bool Close() override { return true; }

    bool SetText(std::string_view text) override {
        text_ = Utf8ToWString(text);
        return Tell();
    }

    bool SetProgress(int32_t percent) override {
        percent_ = percent;
        return Tell();
    }

    // Both at once, in one call of the callback.
    bool SetTextAndProgress(std::string_view text, int32_t percent) {
        text_ = Utf8ToWString(text);
        percent_ = percent;
        return Tell();
    }

protected:
    std::u16string text_;
    int32_t percent_ = 0;

private:
    bool Tell() {
        const bool repeated = told_ && told_->first == text_ && told_->second == percent_;
        told_.emplace(text_, percent_);
        if (callback_ && !(changes_only_ && repeated)) CallUpdateCallback(callback_, text_.c_str(), percent_);
        return true;
    }

    DaxReflashCallback callback_;
    const bool changes_only_;
    std::optional<std::pair<std::u16string, int32_t>> told_;
};

}  // namespace vyrdax
