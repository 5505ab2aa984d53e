// The exports of <vyrdax/firmware.h> that need no handle: flashing from files, and the update callbacks.
#include <algorithm>

#include "api/exports/call_path.h"
#include "api/library/startup.h"
#include "api/library/update_settings.h"
#include "catalogue/device_records.h"
#include "driver/dravik.h"
#include "firmware/display/update_callbacks.h"
#include "platform/log/api_log.h"
#include "platform/text/format.h"

using namespace vyrdax;

namespace {

struct FlashRequest {
    DaxDevice record;
    ChipUpdateMap chips;
    ChipImagePaths paths;
    DaxFlashStatusCallback status;

    // False for a path that does not end within its entry.
    bool Add(const FlashEntry& entry) {
        const char* const end = std::ranges::find(entry.path, '\0');
        if (end == std::end(entry.path)) return false;
        chips[entry.chipId] = true;
        paths[entry.chipId].assign(entry.path, end);
        return true;
    }
};

bool FlashNode(FlashRequest& request, const DaxNodeOptions& where, uint32_t open_options) {
    const auto factory = GetActiveFactory();
    const auto node = factory ? factory->Create(&request.record) : nullptr;
    return node && node->OpenDaxDeviceEx(request.record, {.options = open_options, .node = &where}) &&
           node->FlashFirmwareFiles(request.chips, request.paths, OnReflashUpdate, request.status);
}

bool FlashAttachedDevice(const FlashRequest& request) {
    const auto driver = CreateDriverForDevice(request.record);
    if (!driver) return false;
    driver->SetPortHandle(request.record.portHandle);
    FirmwareUpdater& updater = driver->Updater();
    HandOverUpdateSettings(updater);
    const bool flashed = updater.ForceFirmwareUpdate(false, request.chips, request.paths, request.status);
    driver->CloseDevice(/*report_errors=*/true);
    return flashed;
}

// The log shows the low half of an address, as a decimal number.
template <typename Callback>
int LoggedAddress(Callback callback) {
    return static_cast<int>(reinterpret_cast<uintptr_t>(callback));
}

}  // namespace

int FlashDevice2(uint32_t guard, const DaxDeviceShort* device, const FlashEntry* entries,
                 uint32_t entry_count, uint32_t node_network, uint32_t node_open_options, uint32_t,
                 DaxFlashStatusCallback status) {
    return Guarded(0, [&] {
        const auto list = HostSpan(entries, entry_count);
        // From a callback of an update, as an open is (open.cpp).
        if (!device || !list || guard != DAX_FLASH_GUARD || !IsDaxAPIInitialized() || InUpdateCallback())
            return false;

        FlashRequest request{.record = WidenRecord(*device), .chips = {}, .paths = {}, .status = status};
        for (const FlashEntry& entry : *list) {
            if (!request.Add(entry)) return false;
        }
        return HasDiscoveryContext() ? FlashNode(request, {node_network}, node_open_options)
                                     : FlashAttachedDevice(request);
    });
}

void vyrdaxSetReflashCallback(DaxReflashCallback progress) {
    Guarded([&] {
        ApiLog("vyrdaxSetReflashCallback()", LogKind::Message,
               Format("Reflash Callback function ptr = %d", LoggedAddress(progress)));
        OnReflashUpdate = progress;
    });
}

int vyrdaxSetReflashDisplayCallbacks(DaxPromptCallback prompt, DaxReflashCallback progress) {
    return Guarded(0, [&] {
        ApiLog("vyrdaxSetReflashDisplayCallbacks()", LogKind::Message,
               Format("OnPrompt ptr = %d OnReflashUpdate ptr = %d", LoggedAddress(prompt),
                      LoggedAddress(progress)));
        return SetDisplayCallbacks(prompt, progress);
    });
}

void vyrdaxClearReflashDisplayCallbacks() {
    ClearDisplayCallbacks();
}

int vyrdaxSetBootloaderPromptCallback(const void*, DaxPromptCallback prompt) {
    OnPrompt = prompt;
    return 1;
}

int vyrdaxSetBootloaderPromptEnable(const void*, uint32_t enable) {
    BuiltinPromptEnabled = enable != 0;
    return 1;
}
