// The exports of <vyrdax/handle.h>.
#include "api/exports/call_path.h"
#include "platform/log/api_log.h"

using namespace vyrdax;

int vyrdaxValidateHObject(DaxHandle handle) {
    return WithDevice(handle, 0, [](IDaxBase&) { return 1; });
}

int vyrdaxClosePort(DaxHandle handle, int32_t* error_count) {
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
