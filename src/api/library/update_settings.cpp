#include "api/library/update_settings.h"

#include "driver/update/firmware_updater.h"

namespace vyrdax {

constinit std::atomic<DaxPromptCallback> OnPrompt = nullptr;
constinit std::atomic<DaxReflashCallback> OnReflashUpdate = nullptr;
constinit std::atomic<bool> BuiltinPromptEnabled = true;

bool SetDisplayCallbacks(DaxPromptCallback prompt, DaxReflashCallback progress) {
    if (!prompt || !progress) return false;
    OnPrompt = prompt;
    OnReflashUpdate = progress;
    BuiltinPromptEnabled = false;
    return true;
}

void ClearDisplayCallbacks() {
    BuiltinPromptEnabled = true;
    OnReflashUpdate = nullptr;
    OnPrompt = nullptr;
}

void HandOverPromptSettings(FirmwareUpdater& updater) {
    updater.SetBuiltinPromptEnabled(BuiltinPromptEnabled);
    updater.SetPromptCallback(OnPrompt);
}

void HandOverUpdateSettings(FirmwareUpdater& updater) {
    HandOverPromptSettings(updater);
    updater.SetUpdateDialog(OnReflashUpdate);
}

}  // namespace vyrdax
