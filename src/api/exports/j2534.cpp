// The exports of <vyrdax/j2534.h>.
#include <vyrdax/j2534.h>

#include "api/exports/call_path.h"
#include "api/library/j2534_challenge.h"

using namespace vyrdax;

int vyrdaxJ2534Cmd(DaxHandle handle, uint8_t* record, int16_t length, uint64_t* value) {
    const auto bytes = HostSpan(record, length);
    if (!bytes || bytes->empty()) return 0;
    if ((*bytes)[0] == DAX_J2534_CHALLENGE) {
        return value && Guarded(false, [&] { return J2534ChallengeResponse(bytes->subspan(1), *value); });
    }
    return WithDevice(handle, 0, [&](IDaxBase& device) { return device.J2534Cmd(*bytes, value); });
}
