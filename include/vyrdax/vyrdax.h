/* vyrdax: find, open, configure and update vehicle-network interface devices, and exchange bus traffic.
 *
 * Include this header and link with -lvyrdax. The headers below are the manual, one for each topic; start
 * with discovery.h and traffic.h. What follows holds for every function unless its own comment differs.
 *
 * Results   1 is success and 0 is failure. A function that takes a handle fails, and does nothing else,
 *           when the handle names no live object or when that object does not support the function. The
 *           reason for any other failure is an error code (see errors.h), with three exceptions that may
 *           leave none: a refusal by the device, an answer of the device that cannot be read, and arguments
 *           that the function's comment rules out, such as a buffer that is too small. Codes are kept for
 *           each handle (errors.h), so a function that takes none, such as a find, or an open that fails and
 *           so hands out no handle, leaves no code that a host can read: its result, and what its comment
 *           says of the failure, are all that it tells.
 * Pointers  Every pointer is required: a null one makes the call fail. Only a buffer of length 0, and a
 *           pointer called optional, may be null. A record, and each element of an array of records or
 *           numbers, is aligned as its C type requires, as C itself does; the library does not check it.
 * Outputs   A call that fails for its handle naming no live object, or for a null pointer, writes nothing,
 *           whatever the function's comment says an output holds after a failure. Three things are written
 *           all the same: for such a handle the status of vyrdaxGetPhyFwVersion and vyrdaxFlashPhyFirmware
 *           (firmware.h), and for a null pointer the `handle` of an open and the `count` of a find, which
 *           become 0 (discovery.h).
 *           After any other failure an output holds what the function's comment says it holds then (such as
 *           0, or the size that a buffer needs); one of which the comment says nothing may have been
 *           written, and means nothing.
 * Buffers   The caller owns every buffer, and the library keeps no pointer to one after the call. Where
 *           there is no length parameter the comment states the size that the buffer must have.
 * Reserved  Parameters and fields named reserved are not read. Pass 0.
 * Text      char is UTF-8 and DaxChar16 is UTF-16. Text that is passed in ends with a zero.
 * Waiting   A function that needs the device's answer blocks until it comes, for 816 ms at most where no
 *           other time is given; a question that reads or writes settings waits 7 s. The questions to one
 *           device take turns, so beside another thread's calls on the handle a call may first wait for the
 *           answers that those are waiting for. A refusal and silence are both failures. Silence, like a
 *           device that is closed or lost, leaves the last error 75 (the device does not respond) unless the
 *           function has a reason of its own to give. While traffic is on, a device sends a heartbeat ten
 *           times a second; one that has sent neither a heartbeat nor a record for 3 s (the option
 *           DisconnectTimeout) counts as disconnected, also when it still answers questions, as a device does
 *           that has restarted and lost its traffic (firmware.h). Every wait for it ends then.
 * Threads   Any thread may call any function, and several may use one handle at once, even while another
 *           frees it. Only the closes of one handle must not overlap. No C++ exception leaves the library.
 * Loading   When it is loaded the library looks for its firmware bundle, fw.<version>.bin or fw.bin: in
 *           $OSTV3_EXE_DIR, beside the library, beside the program, and in the system's library folders.
 *           Without one it says so on standard error, and every find, open and flash function fails.
 *           Unloading the library, or the end of the process, closes all devices that the process opened;
 *           in a forked child those are the ones that it opened itself (handle.h). The end of the process,
 *           by exit() or a return from main, does what a close of every handle would do at that moment,
 *           also for an open that is still under way on another thread: an update that has not yet asked
 *           its device into the bootloader fails, also one that waits for its turn, and one that has asked
 *           flashes to its end before the process ends, which can take minutes (firmware.h). From then on
 *           the library calls no callback of any update. The wait comes before the destructors of the host's
 *           objects that were made before the last callback of an update returned, also of a static that a
 *           callback made, while the host's other threads still run; an exit from an update's own callback
 *           waits only for the other threads' updates. It does not wait on the host's code: a thread that is
 *           inside a callback of an update, as one is that waits for a lock that the exiting thread holds, is
 *           not waited for if its update has not asked for the bootloader, and is given a second to return
 *           if it has; after that the process ends without it, and leaves the device as a kill would. A
 *           process that is killed, or ends by _exit() or quick_exit(), waits for nothing, and may leave its
 *           device in the bootloader or behind its bundle (firmware.h); the next open brings it back.
 */
#ifndef VYRDAX_VYRDAX_H
#define VYRDAX_VYRDAX_H

#include <vyrdax/clock.h>
#include <vyrdax/commands.h>
#include <vyrdax/configuration.h>
#include <vyrdax/device.h>
#include <vyrdax/device_info.h>
#include <vyrdax/device_types.h>
#include <vyrdax/discovery.h>
#include <vyrdax/errors.h>
#include <vyrdax/ethernet.h>
#include <vyrdax/firmware.h>
#include <vyrdax/handle.h>
#include <vyrdax/iso15765.h>
#include <vyrdax/j2534.h>
#include <vyrdax/library.h>
#include <vyrdax/message.h>
#include <vyrdax/networks.h>
#include <vyrdax/peripherals.h>
#include <vyrdax/retired.h>
#include <vyrdax/script.h>
#include <vyrdax/settings.h>
#include <vyrdax/storage.h>
#include <vyrdax/traffic.h>

#endif
