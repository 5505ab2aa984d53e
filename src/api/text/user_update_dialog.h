// The host's progress callback as the text-command device object calls it: each new text starts at 0 percent.
#pragma once

#include "firmware/display/callback_dialog.h"

namespace vyrdax {

class CUserUpdateDialogBox final : public CallbackUpdateDialog {
public:
    using CallbackUpdateDialog::CallbackUpdateDialog;

    bool SetText(std::string_view text) override {
        if (Utf8ToWString(text) != text_) percent_ = 0;
        return CallbackUpdateDialog::SetText(text);
    }
};

}  // namespace vyrdax
