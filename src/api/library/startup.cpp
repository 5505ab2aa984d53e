#include "api/library/startup.h"

#include <atomic>
#include <memory>
#include <string>

#include "api/handle_registry.h"
#include "api/library/bundle_search.h"
#include "catalogue/error_texts.h"
#include "discovery/find_devices.h"
#include "driver/update/update_turns.h"
#include "firmware/bundle/bundle.h"
#include "platform/build_settings.h"
#include "platform/clock.h"
#include "platform/log/api_log.h"
#include "platform/log/text_log.h"
#include "platform/no_destructor.h"
#include "platform/options/options.h"
#include "platform/os/system.h"
#include "platform/threads/event.h"
#include "platform/time/pc_clock.h"

namespace vyrdax {
namespace {

constinit std::atomic<bool> initialized = false;

// The longest that the start waits to make its marker for other processes.
constexpr auto kMarkerGateWait = 100ms;

// Tells other processes that the library is loaded somewhere.
std::unique_ptr<OEvent>& LibraryOpenEvent() {
    static NoDestructor<std::unique_ptr<OEvent>> event;
    return *event;
}

void LogEntry(std::string_view text) {
    ApiLog("DllMain()", LogKind::Message, text);
}

// False when the library must not go on without a bundle.
bool HandleMissingBundle(FirmwareLoaderStatus status) {
    // A bundle of another version or maker has verified and left its images, which must not reach a device.
    // Its version text stays, so that the host can see which bundle was found.
    UnloadFirmwareImages();

    const std::string text = "Error Loading fw.bin:\n" + std::string(FirmwareLoaderErrorText(status)) +
                             "\nVersion required: v" + std::string(build::kVersionText) + "\n";
    const bool tolerated = ReadIntOption("DeveloperLevel", 0) != 0;
    if (tolerated) {
        os::WriteDebuggerOutput(text);
    } else {
        os::WriteStandardError(text);  // a constructor cannot fail the load, so this is all the host sees
    }
    ApiLog("InitializeDaxAPI()", LogKind::Message, "Error Loading fw.bin");
    return tolerated;
}

bool InitializeDaxAPI() {
    AllowUpdatesOfTheProcess();
    const FirmwareLoaderStatus status = SearchFirmwareBundle(build::kVersionText);
    if (status != FirmwareLoaderStatus::Ok && !HandleMissingBundle(status)) return false;

    // Made before a host thread can ask for them, so that no fork finds them half made.
    CTopLevelDaxBaseFactory::Instance();
    Logger::Instance();
    // Its gate is kept for a few system calls by the processes that come and go; any local process could
    // keep it longer, and that costs this process the marker, never its start.
    const Deadline gate_given_up(kMarkerGateWait);
    LibraryOpenEvent() = std::make_unique<OEvent>("dravikDLLOpen", EventReset::Manual, true,
                                                  [&] { return gate_given_up.Expired(); });
    TimerPeriod::Instance().Set(1);
    initialized = true;
    return true;
}

void ShutdownDaxAPI() {
    // As a close of every device would at this moment; an exit has done so already, before the destructors.
    EndUpdatesOfTheProcess();
    initialized = false;
    UnregisterAllDaxObjects();
    ShutDownDiscovery();
    LibraryOpenEvent().reset();
    TimerPeriod::Instance().Reset();
}

}  // namespace

bool StartLibrary() {
    CLogging::Instance().Start();
    LogEntry("DLL_PROCESS_ATTACH....");
    InitErrorDescriptions();
    if (InitializeDaxAPI()) return true;

    LogEntry("InitializeDaxAPI Failed....");
    return false;
}

void StopLibrary() {
    ShutdownDaxAPI();
    LogEntry("DLL_PROCESS_DETACH....");
    CLogging::Instance().Stop();
    UnloadFirmwareBinary();
}

bool IsDaxAPIInitialized() {
    return initialized;
}

}  // namespace vyrdax
