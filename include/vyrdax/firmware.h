/* Firmware versions, updates and variants. */
#ifndef VYRDAX_FIRMWARE_H
#define VYRDAX_FIRMWARE_H

#include <vyrdax/device.h>
#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

/* ---- Versions ---- */

enum { DAX_FIRMWARE_INFO_KIND = 3 };

/* What a source does not know is 0. */
#pragma pack(push, 2)
typedef struct DaxFirmwareInfo {
    uint32_t kind; /* DAX_FIRMWARE_INFO_KIND once filled */
    uint8_t reserved4[28];
    uint8_t applicationMajor;
    uint8_t applicationMinor;
    uint8_t reserved34[4];
    uint8_t extraMajor; /* a further version that text-command devices report */
    uint8_t extraMinor;
    uint8_t bootloaderMajor;
    uint8_t bootloaderMinor;
    uint8_t boardRevisionMajor;
    uint8_t boardRevisionMinor;
    uint8_t deviceId;
    uint8_t reserved45;
} DaxFirmwareInfo;
#pragma pack(pop)

VYRDAX_ASSERT_SIZE(DaxFirmwareInfo, 46);
VYRDAX_ASSERT_OFFSET(DaxFirmwareInfo, applicationMajor, 32);
VYRDAX_ASSERT_OFFSET(DaxFirmwareInfo, extraMajor, 38);
VYRDAX_ASSERT_OFFSET(DaxFirmwareInfo, bootloaderMajor, 40);
VYRDAX_ASSERT_OFFSET(DaxFirmwareInfo, boardRevisionMajor, 42);

/* The firmware that the device runs, as it last said. The call also asks some models for the versions of
 * their further chips; when that gets no answer it leaves the last error 75. */
VYRDAX_API int vyrdaxGetHWFirmwareInfo(DaxHandle handle, DaxFirmwareInfo* info);

/* The firmware that the bundle holds for the device: the version of the image that an update writes to its
 * main chip, the first of its model's chips that the device reports and that the library holds an image
 * for. A Pellmark4-2EL, whose main chip takes the Pellmark4-4's image, is given that image's version. A
 * Quarrin, which is never updated, is given the version of the image that a Tovel's update writes to the
 * main chip of the same main board. The two functions do the same.
 *
 * 0, with no last error, for a CAN node (docs/can-nodes.md; vyrdaxGetStoredFirmwareInfo gives its image's
 * version), for a device that reports none of its model's chips, and when the library holds no image of that
 * chip (with the option use_internal_qfxs off, a folder that lacks it). */
VYRDAX_API int vyrdaxGetDLLFirmwareInfo(DaxHandle handle, DaxFirmwareInfo* info);
VYRDAX_API int vyrdaxGetDLLFirmwareInfoEx(DaxHandle handle, DaxFirmwareInfo* info, const void* reserved);

enum { DAX_CHIP_VERSIONS_SIZE = 8 };

/* A major and a minor byte for each of the device's first four chips. Copies `size` bytes, or
 * DAX_CHIP_VERSIONS_SIZE when `size` is larger or negative; zeros when the device does not tell. */
VYRDAX_API int vyrdaxGetAllChipVersions(DaxHandle handle, uint8_t* versions, int32_t size);

typedef struct DaxComponentVersion {
    uint8_t valid; /* non-zero: the component is present */
    uint8_t imageIndex;
    uint8_t modelValue; /* by chip: its firmware variant, or its number of FlexRay controllers */
    uint8_t reserved;
    uint32_t chipId;
    uint32_t version; /* two to four parts of a byte each, the major one highest; 0xFFFF: not reported */
    uint8_t modelData[4];
} DaxComponentVersion;

VYRDAX_ASSERT_SIZE(DaxComponentVersion, 16);
VYRDAX_ASSERT_OFFSET(DaxComponentVersion, chipId, 4);
VYRDAX_ASSERT_OFFSET(DaxComponentVersion, version, 8);

/* `count` holds the capacity of `versions` on entry. On return it is the number of components, which may be
 * more than were copied; with none it is 0 and the call fails. `refresh` asks the device anew. A device that
 * does not answer keeps the list that was known before: the call gives that one, within one question's wait,
 * and leaves the last error 75. (Reading the last error clears it, so a host that wants to tell reads it
 * before the call too.) */
VYRDAX_API int vyrdaxGetComponentVersions(DaxHandle handle, DaxComponentVersion* versions, uint64_t* count,
                                          uint8_t refresh);

/* ---- Updating ----
 *
 * An open updates a device whose firmware differs from the bundle's, unless DAX_OPEN_NO_FIRMWARE_UPDATE or
 * the option EnableAutoFirmwareUpdate says otherwise. An update can take minutes, and the device must stay
 * attached and powered meanwhile. It runs, with its callbacks, on the calling thread, and the updates of one
 * handle take turns. From a callback of an update (its progress callback, or the step callback of
 * FlashDevice2), whether that update waits for its turn or flashes, an update of any handle, its own or
 * another's, fails at once, touching nothing: a forced one and a variant switch return 0 with error 107
 * queued on their handle (a CAN node's forced one leaves 107 as the calling thread's last error,
 * docs/can-nodes.md), and FlashDevice2 returns 0. So it does also while another update of that handle
 * waits behind the one that called: it never waits for the update that called it, nor flashes while that
 * one's device is out of its application. An open from there fails at once too (discovery.h). A close or a
 * free from there counts at once against every update of its handle that has not entered a bootloader, and
 * returns without waiting for an update of another thread, which closes the device as it ends (handle.h).
 * After a failed update the device is closed, at whatever step it failed, also a device that the update
 * opened because the host had closed it; opening or updating it again completes the work. That holds also
 * for an update that asked the device into its bootloader and then cannot bring it back, as in a host short
 * of descriptors: it fails with the device left in its bootloader, and the next open, with the descriptors
 * back, finds it there, brings it back and updates it. A close or a free during an update waits for the
 * flashing to end, except from a callback of an update, and fails every update of the handle that has not
 * yet entered the bootloader (handle.h). A close or a free of another handle on the device, while an update
 * of this process has it out of its application, asks the device nothing and does not wait for it.
 *
 * Once the process has begun to end (vyrdax.h, Loading), no callback of any update is called: an update that
 * flashes goes on to its end without them, and one that has not asked for the bootloader fails at once,
 * whatever its callback does. A callback that has not returned a second after the end began is not waited
 * for. Its thread does not return to the host, so exit-time code must not join it; a close or free of its
 * handle then returns within a second, leaving the device as a kill would.
 *
 * One update runs at a time on the machine. Updates of other devices, in this process or another, take
 * turns in the order in which they were asked for: forced ones, those within an open and variant switches
 * alike; an open asks for its update when, after its search and connect, it finds the firmware behind. An
 * update that meets another never fails for that: it waits for its turn, and no update asked for later goes
 * before it. While it waits, its progress callback is given "Waiting for another update to end..." with
 * the busy percentage, -1, in one call for the whole wait, also when the update waits in the line and then at
 * the flashers' hold (without a callback the library's display shows it), its handle's
 * other calls behave as during an update, and a close or a free of its handle ends the wait at once with
 * error 107. It gives up with 107 only when the update at the head
 * of the line holds the machine for longer than 30 minutes; each that comes to the head is allowed that anew,
 * so a long line fails nobody whose updates ahead each end in time. The library has no bound on an update as
 * a whole (each request to a bootloader has one, and an image takes as many requests as its blocks), so the
 * figure is three times the 10 minutes that an open used to allow a whole update, well over the few minutes
 * that the longest of the library's updates take. An update whose process has ended, killed or not, holds
 * nothing: the next one goes on within a moment. A place that a process which does not run keeps, waiting
 * or updating (a stopped process, or a forked child that outlives its parent, handle.h), holds the line
 * when it comes to the head, until that process ends or the 30 minutes have passed.
 *
 * From before an update asks the device into its bootloader until it has connected again, no search of
 * another thread or process finds any device, and an open waits for it to end (discovery.h). An update
 * whose turn has come waits, with the same bound, waiting report and close as in the line, when another
 * update holds the flashers' hold (one that the line left out, or one whose turn came early because the
 * line's counters were rewritten) or when searches of other threads still run after a second: meeting
 * another update costs the order, never a failure. It fails at once with error 107, touching nothing and
 * reporting no wait, when this process cannot look at the library's holds, as when it is out of
 * descriptors (handle.h). When the line's own shared block cannot be used, as when another program has put
 * something else at its name, the library logs once in each process that the order is lost, and updates
 * still run one at a time: each waits for the one that flashes, reports it as above and ends at a close
 * within 100 ms, but no longer in the order asked. A handle that was open on
 * the device beside the updating one, in this process or another, goes on with traffic if the update's own
 * handle switches the device's traffic on again; otherwise, with its traffic on, it reports the restart as a
 * lost device: waits give -1 and calls fail with 75 (vyrdax.h, Waiting). Open the device again then. */

/* Called during an update whenever its text or percentage changes. The text lasts for the call. A negative
 * percentage means busy, with no amount to show. */
typedef void (*DaxReflashCallback)(const DaxChar16* text, int32_t percent);
/* A question before a device is updated, given its serial number. It is kept, but never called: the updates
 * that the library runs ask nothing. */
typedef int (*DaxPromptCallback)(uint32_t serial_number);

/* Called as a step of an update starts, with true, and as it ends, with its outcome. Not every model has
 * steps. */
typedef void (*DaxFlashStatusCallback)(const char* text, bool ok);

/* The next five hold for the whole process, from the next update on. */

/* Takes the place of the library's own progress display; null brings that back. The library's display stays
 * in use for an update within vyrdaxOpenPort or vyrdaxOpenPortEx, and within the open of a Zeb Orla, Orla 2,
 * Brunnel, Brunnel 2, A2B, Faywick, Tarn 2, Tarn T1S or Venn 2. */
VYRDAX_API void vyrdaxSetReflashCallback(DaxReflashCallback progress);
/* Sets both callbacks and turns the library's own prompt off; since no update prompts, only the progress
 * callback is ever called. Changes nothing when either is null. */
VYRDAX_API int vyrdaxSetReflashDisplayCallbacks(DaxPromptCallback prompt, DaxReflashCallback progress);
/* Removes both callbacks and turns the library's own prompt back on; no update prompts all the same. */
VYRDAX_API void vyrdaxClearReflashDisplayCallbacks(void);
/* These two always return 1. The settings are kept, but the updates that the library runs never ask. */
VYRDAX_API int vyrdaxSetBootloaderPromptCallback(const void* reserved, DaxPromptCallback prompt);
VYRDAX_API int vyrdaxSetBootloaderPromptEnable(const void* reserved, uint32_t enable);

/* 1 when the firmware of some chip differs from the bundle's. Writes nothing to the device. 0 when none
 * does, and also when it cannot tell: with no images to compare, for a device that has never reported its
 * versions, or when what another thread does with the handle's connection has not ended within 816 ms (an
 * update, or an open or close that waits for the device). Only this last case leaves a trace: it makes 277
 * ("Selected device is already in use") the calling thread's last error (vyrdaxGetLastAPIError), where the
 * other zeros set none; the code's longer text speaks of another client, and here that client is another
 * thread of the same host; asking again once that work has ended gives the answer. Nothing is queued. */
VYRDAX_API int vyrdaxFirmwareUpdateRequired(DaxHandle handle);

/* Writes the bundle's firmware to every chip that the library updates on the model, current or not, and
 * connects to the device again; a closed device is opened first, and closed again when the update fails. A
 * close (vyrdaxClosePort) or free that the host asks for before the update has entered the bootloader, also
 * while it waits for the update before it on the handle or for its turn on the machine, makes it return 0
 * with error 107 and touch the device no more; after that, the update flashes to its end, does not connect
 * again, and the result is that of the flashing.
 *
 * Where there is no such chip it returns 1 at once: it writes nothing, does not restart the device and calls
 * no callback. So it does on a Quarrin, which the library never updates (docs/quarrin.md), and wherever the
 * library has no images to compare. An update that writes reports its progress before it writes, so a host
 * that has set a progress callback (vyrdaxSetReflashCallback) tells the two apart by whether it was called;
 * not so for a CAN node, whose update reports nothing. */
VYRDAX_API int vyrdaxForceFirmwareUpdate(DaxHandle handle);

/* The first argument of FlashDevice2, so that no stray call can write to a device. */
enum { DAX_FLASH_GUARD = 0x464C5348 };

typedef struct FlashEntry {
    uint32_t chipId; /* as in DaxComponentVersion */
    char path[1424]; /* of the chip's image file; it must end within the field */
} FlashEntry;

VYRDAX_ASSERT_SIZE(FlashEntry, 1428);
VYRDAX_ASSERT_OFFSET(FlashEntry, path, 4);

/* Flashes image files into a device that is not open, and leaves it closed. Of two entries for one chip the
 * later counts; with no entries, the chips that are out of date get the bundle's images. While a context is
 * set (vyrdaxSetContext) the device is a CAN node on `node_network`, opened with `node_open_options`;
 * otherwise those two are not read. `status` is optional. */
VYRDAX_API int FlashDevice2(uint32_t guard, const DaxDeviceShort* device, const FlashEntry* entries,
                            uint32_t entry_count, uint32_t node_network, uint32_t node_open_options,
                            uint32_t reserved, DaxFlashStatusCallback status);

/* Switches whether the device starts in safe mode. */
VYRDAX_API int vyrdaxSetSafeBootMode(DaxHandle handle, uint8_t enable);

/* ---- Variants ---- */

/* The active variant; 0 for a model that has only one. */
VYRDAX_API int vyrdaxGetFirmwareVariant(DaxHandle handle, uint32_t* variant);

/* Updates the device to another variant. 1 also when that is already the active one, but 0 for a variant
 * that the model does not offer: on a model that has only one, every variant, 0 included. */
VYRDAX_API int vyrdaxSetFirmwareVariant(DaxHandle handle, uint32_t variant);

/* Results of vyrdaxSetWBMSVersion. */
enum {
    DAX_VARIANT_FAILED = 0,
    DAX_VARIANT_ALREADY_ACTIVE = 1,
    DAX_VARIANT_SWITCHED = 2,
    DAX_VARIANT_NOT_OFFERED = 3
};

/* Updates a Zeb wBMS to the firmware of a WIL release. Returns a DAX_VARIANT_* value. */
VYRDAX_API int vyrdaxSetWBMSVersion(DaxHandle handle, uint32_t wil_release);

/* ---- Ethernet PHYs ----
 *
 * `phy` counts from 0. `status` receives a DAX_PHY_* value also when the call fails. */

enum {
    DAX_PHY_OK = 0,
    DAX_PHY_FAILED = 1, /* the device refused, or did not answer */
    DAX_PHY_NO_SUCH_PHY = 2,
    DAX_PHY_IMAGE_TOO_LARGE = 3,
    DAX_PHY_INVALID_HANDLE = 8
};

VYRDAX_API int vyrdaxGetPhyFwVersion(DaxHandle handle, uint8_t phy, uint32_t* version, uint32_t* status);
VYRDAX_API int vyrdaxFlashPhyFirmware(DaxHandle handle, uint8_t phy, const uint8_t* image, uint32_t size,
                                      uint32_t* status);

/* ---- The radio module of the Zeb Ottery ---- */

/* The low 32 bits of `size` are the capacity of `image` on entry. On return it is the number of bytes read,
 * 0 after a failure. `timeout_ms` is the longest wait for each answer of the device. */
VYRDAX_API int vyrdaxReadOtteryFirmware(DaxHandle handle, uint8_t* image, uint64_t* size,
                                        uint32_t timeout_ms);
VYRDAX_API int vyrdaxWriteOtteryFirmware(DaxHandle handle, const uint8_t* image, uint32_t size,
                                         uint32_t timeout_ms);

VYRDAX_END_DECLS

#endif
