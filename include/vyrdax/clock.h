/* The device's real-time clock and its time-stamp counter. */
#ifndef VYRDAX_CLOCK_H
#define VYRDAX_CLOCK_H

#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

typedef struct DaxClockTime {
    uint8_t second;
    uint8_t minute;
    uint8_t hour;
    uint8_t day;   /* from 1 */
    uint8_t month; /* from 1 */
    uint8_t year;  /* less 2000 */
} DaxClockTime;

VYRDAX_ASSERT_SIZE(DaxClockTime, 6);

/* Both fail for a model without a real-time clock. */
VYRDAX_API int vyrdaxGetRTC(DaxHandle handle, DaxClockTime* time);
VYRDAX_API int vyrdaxSetRTC(DaxHandle handle, const DaxClockTime* time);

/* The first asks for the device's counter and does not wait. The second waits for that answer, which is in
 * ticks of 25 ns, for `timeout_ms` at most; when none comes by then it fails with the last error 75. */
VYRDAX_API int vyrdaxSendHWTimeRequest(DaxHandle handle, uint32_t reserved);
VYRDAX_API int vyrdaxReceiveHWTimeResponse(DaxHandle handle, uint64_t* ticks, uint32_t timeout_ms);

VYRDAX_END_DECLS

#endif
