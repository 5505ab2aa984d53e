/* Handles, and the life of the objects behind them. */
#ifndef VYRDAX_HANDLE_H
#define VYRDAX_HANDLE_H

#include <vyrdax/base.h>

VYRDAX_BEGIN_DECLS

/* Names one device object from its open until it is freed. 0 names none, and no value is used twice while
 * the library stays loaded. */
typedef uint64_t DaxHandle;

/* 1 while the handle names an object, whether its device is open or closed. */
VYRDAX_API int vyrdaxValidateHObject(DaxHandle handle);

/* Sends what is still queued (for 10 s at most), wakes every thread that waits on the handle and closes the
 * device. An update of the device that has entered its bootloader is never cut short: from another thread
 * the close first waits until the update has finished flashing, which can take minutes (firmware.h), and
 * from the update's own callbacks it returns at once; either way the update then leaves the device closed
 * instead of connecting again. Every other update of the handle that is under way, also one that waits for
 * its turn, returns 0 at once and touches the device no more; from a callback of another handle's update
 * the close returns once such a wait has ended, within 50 ms, and at once when an update of the handle on
 * another thread holds the device, flashing or waiting: that update then ends as for any close and closes
 * the device itself as it ends. Queued error codes are dropped; the optional `error_count` receives the
 * number that came after that. The handle stays valid until it is freed. */
VYRDAX_API int vyrdaxClosePort(DaxHandle handle, int32_t* error_count);

/* Ends the handle, closes the device as vyrdaxClosePort does (and so waits, as that does, for an update) and
 * deletes the object. A call that waits on the handle returns at once, as for a closed device. Calls that
 * other threads are still making run to their end, and the last of them deletes the object; an update that
 * such a call would begin only after the free returns 0 without touching the device. A handle that
 * names nothing is ignored.
 *
 * From then on every function fails for the freed handle as for one that never named anything, but
 * vyrdaxWaitForRxMessagesWithTimeOut gives -1 for it, as for a closed device (traffic.h). */
VYRDAX_API void vyrdaxFreeObject(DaxHandle handle);

/* A forked child inherits the handles of its parent, but not the threads behind them, and their devices
 * stay the parent's. In the child, vyrdaxClosePort (which then gives 1 and an error count of 0) and
 * vyrdaxFreeObject on an inherited handle let go of the child's copy without a word to the device and
 * without waiting for anything: the parent's traffic goes on, and the handle names nothing in the child
 * from then on. The child's copies of the device's descriptors stay open until it runs another program or
 * ends. Every other function fails at once for an inherited handle, as for one that never named anything,
 * for it would work on the parent's device through those copies and could wait for ever for what one of
 * the parent's threads held at the fork: a child uses only the handles that it opened itself. It starts
 * with no context (vyrdaxSetContext), as a new process does.
 *
 * Apart from that, a child finds, opens, uses and closes devices as a new process would, whatever the
 * parent's other threads were doing in the library when it forked: the fork waits for a moment at most,
 * until no thread holds one of the library's short locks, and the child starts afresh where the parent's
 * threads could be in the middle of a long wait, such as a search. As in a new process, a search finds
 * nothing, and an open waits (discovery.h), while a firmware update runs anywhere on the machine. The child
 * writes no API debug log of its own. When it unloads the library or ends, it closes the devices that it
 * opened, and leaves the inherited ones alone. This holds for the library's own state: the makers' libraries
 * that it loads for USB bridges and FPGAs keep theirs, and whether a child may use one that its parent had in
 * use is for that library to say. The child keeps none of what the parent held across processes at the
 * fork (devices in use, a running search or update, an update's place in the machine's line): those stay
 * the parent's, and end with it. The shared block of the line is locked only for moments; when a process
 * that does not run keeps it (one stopped there), an open waits 10 s for it, and an update as long or
 * until its handle is closed, and then goes on without the line's order (firmware.h). A process that cannot
 * look at the library's holds, as when it is out of descriptors, fails rather than waits: a search returns 0
 * (discovery.h), an update returns 0 with error 107, touching nothing and closing again a device that it
 * opened, and an open returns 0. A host may also fork from inside a callback of
 * the library (firmware.h), but the child must end there or run another program: on return the callback's
 * caller, such as an update, would go on in the child, on the parent's device. */

/* Turns the find and open functions of the whole process to the CAN nodes behind an open device, or, with
 * handle 0, back to the devices of this machine. Once that device is freed they fail until the next call,
 * and so does every operation of its nodes. docs/can-nodes.md tells what a node does. */
VYRDAX_API int vyrdaxSetContext(DaxHandle handle);

VYRDAX_END_DECLS

#endif
