// The exports of <vyrdax/handle.h>.
#include "api/exports/call_path.h"
#include "platform/log/api_log.h"

using namespace vyrdax;

int vyrdaxValidateHObject(DaxHandle handle) {
    return WithDevice(handle, 0, [](IDaxBase&) { return 1; });
}

int vyrdaxClosePort(DaxHandle handle, int32_t* error_count) {
    // A forked child must neither speak to its parent's device nor wait for threads that it does not have.
    if (Guarded(false, [&] { return LetGoIfInherited(handle); })) {
        if (error_count) *error_count = 0;
        return 1;
    }
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        ApiLog("vyrdaxClosePort ", LogKind::Message, "called");
        int32_t unwanted = 0;
        return device.ClosePort(error_count ? *error_count : unwanted);
    });
}

void vyrdaxFreeObject(DaxHandle handle) {
    Guarded([&] {
        ApiLog("vyrdaxFreeObject ", LogKind::Message, "called");
        FreeDaxObject(handle);
    });
}

int vyrdaxSetContext(DaxHandle handle) {
    return Guarded(0, [&] { return SetDiscoveryContext(handle); });
}
