/* Receiving and transmitting bus traffic. */
#ifndef VYRDAX_TRAFFIC_H
#define VYRDAX_TRAFFIC_H

#include <vyrdax/handle.h>
#include <vyrdax/message.h>

VYRDAX_BEGIN_DECLS

/* The records that the array of vyrdaxGetMessages must hold. */
enum { DAX_MAX_MESSAGES = 20000 };

/* ---- Receiving ---- */

/* Takes out all that was received since the last call, in order, without waiting. `messages` must hold
 * DAX_MAX_MESSAGES records. `error_count` receives the number of codes in the error queue. Both counts are
 * written whenever the handle names a live object, also when the result is 0.
 *
 * Call it often: the device is kept alive from here, and once the library holds 19,999 records it drops
 * newer ones and queues error 6. The extraData of these records is the library's: it stays as it is until
 * the next vyrdaxGetMessages on this handle, from any thread, or until the handle is freed. What the
 * device's CAN nodes read meanwhile does not touch it.
 *
 * With the link lost, or the device closed, the result is 0, but what had arrived is still handed out and
 * counted. */
VYRDAX_API int vyrdaxGetMessages(DaxHandle handle, DaxMessage* messages, int32_t* count,
                                 int32_t* error_count);

/* 1 as soon as records are waiting, 0 after `timeout_ms` (0xFFFFFFFF: no limit), and -1 when the link is
 * lost, the device is closed or the handle has been freed, so a receive loop may stop on -1. A value that
 * never was a handle since the library was loaded, 0 among them, gives 0 at once. */
VYRDAX_API int vyrdaxWaitForRxMessagesWithTimeOut(DaxHandle handle, uint32_t timeout_ms);

/* The record's hardware time in seconds. With the link lost it is still written, and the result is 0. */
VYRDAX_API int vyrdaxGetTimeStampForMsg(DaxHandle handle, const DaxMessage* message, double* seconds);

/* While reception is off the library drops what arrives; switching it on empties the receive buffer. The
 * result is 1 also when the link is lost. */
VYRDAX_API int vyrdaxEnableNetworkRXQueue(DaxHandle handle, int32_t enable);

/* With `reset`, empties the receive buffer. The result is always 0. */
VYRDAX_API int vyrdaxConfigureNetworkMsgQueue(DaxHandle handle, uint64_t reserved, uint32_t reset);

/* ---- Transmitting ---- */

/* Queues `count` records for one network, in order; each comes back as a received record marked
 * DAX_STATUS_TRANSMITTED once it is sent. The call waits only for room in a full transmit queue, and gives
 * up after a second in which the device takes nothing. Fails when the device lacks the network, a record
 * cannot be sent, or the queue stays full. A failed call may have queued part of the batch: the records
 * before the one that failed go out like any others, so sending the whole batch again sends them twice.
 * Where a batch must be resumed, use vyrdaxTxMessagesEx. When the first record is CAN FD this is
 * vyrdaxTxMessagesEx.
 *
 * Over raw Ethernet, queued means handed to the cable, which takes frames faster than a device may read them.
 * The library holds its traffic back while the device asks it to pause, and then the queue fills as on any
 * other link; a device that reports a lost transmission has it queued as an error, such as 52. A device that
 * does neither may lose records that it cannot take while every call returns 1 and no error is queued: the
 * library cannot know of it. A host must pace its traffic there, for example by the records that come back
 * as transmitted. */
VYRDAX_API int vyrdaxTxMessages(DaxHandle handle, const DaxMessage* messages, uint32_t network_id,
                                uint32_t count);

/* Queues the records as vyrdaxTxMessages does, padding CAN FD payloads to the next frame length, and stops
 * at the first that fails. The optional `tried` receives how many were tried, the failing one included
 * (`count` when all were queued, 0 for a count of 0).
 *
 * When the call fails, the first `tried` - 1 records are queued and go out, and none after them. A host
 * resumes with the record at index `tried` - 1: after a full queue (error 0) it passes that record and
 * the rest again; a record that cannot be sent (error 90 or 13) it leaves out or mends first. A device
 * that lacks the network refuses the first record in the same way (tried 1, error 90), and so every record
 * after it: vyrdaxGetSupportedNetworks tells the two apart. Queued records are lost only when the link
 * fails or the device is closed before they are written. A device that reads slowly loses nothing: it
 * fills the queue, and the call says so (error 0). One that takes nothing for 10 s, with records waiting,
 * fails the link: error 2 (593 over raw Ethernet) goes to the error queue, the calls that follow fail, and
 * nothing more is written, so that nothing ever follows a record cut short. */
VYRDAX_API int vyrdaxTxMessagesEx(DaxHandle handle, const DaxMessage* messages, uint32_t network_id,
                                  uint32_t count, uint32_t* tried, uint32_t reserved);

/* ---- Going on and off the bus ---- */

/* Switches the traffic of all networks, or of one. */
VYRDAX_API int vyrdaxEnableNetworkCom(DaxHandle handle, int32_t enable);
VYRDAX_API int vyrdaxEnableNetworkComEx(DaxHandle handle, int32_t enable, uint32_t network_id);

/* ---- Performance ---- */

/* Counts since the open or the last reset. */
typedef struct DaxPerformanceStats {
    uint32_t received;    /* records put into the receive buffer */
    uint32_t transmitted; /* records queued for the device */
    uint32_t dropped;     /* records that found the receive buffer full */
} DaxPerformanceStats;

VYRDAX_ASSERT_SIZE(DaxPerformanceStats, 12);

VYRDAX_API int vyrdaxGetPerformanceStats(DaxHandle handle, DaxPerformanceStats* stats);
VYRDAX_API int vyrdaxResetPerformanceStats(DaxHandle handle);

/* The bytes that wait to be written to the main unit, and the size of its transmit queue. */
VYRDAX_API int vyrdaxGetPerformanceParameters(DaxHandle handle, uint32_t* waiting_bytes,
                                              uint32_t* capacity_bytes, uint64_t reserved);

/* Seconds on the handle's high-resolution timer; 0.0 is the failure value. */
VYRDAX_API double vyrdaxGetPerformanceTimer(DaxHandle handle);

VYRDAX_END_DECLS

#endif
