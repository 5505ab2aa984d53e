// The host's choices of how firmware updates show themselves, for the whole process. Any thread may read and
// write them; an update takes them as it starts.
#pragma once

#include <vyrdax/firmware.h>

#include <atomic>

namespace vyrdax {

class FirmwareUpdater;

extern std::atomic<DaxPromptCallback> OnPrompt;
extern std::atomic<DaxReflashCallback> OnReflashUpdate;
extern std::atomic<bool> BuiltinPromptEnabled;

// False, and no change, unless both are given.
bool SetDisplayCallbacks(DaxPromptCallback prompt, DaxReflashCallback progress);
void ClearDisplayCallbacks();

// The first hands over the two prompt settings, the second all three.
void HandOverPromptSettings(FirmwareUpdater& updater);
void HandOverUpdateSettings(FirmwareUpdater& updater);

}  // namespace vyrdax
