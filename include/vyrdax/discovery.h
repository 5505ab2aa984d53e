/* Finding devices and opening them. */
#ifndef VYRDAX_DISCOVERY_H
#define VYRDAX_DISCOVERY_H

#include <vyrdax/device.h>
#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

enum {
    DAX_MAX_DEVICES = 255,    /* the most records that a search gives */
    DAX_MAX_NETWORKS = 268,   /* the most networks of one device, and the length of a time-out table */
    DAX_OPEN_PORTS_SIZE = 512 /* bytes in the table of ports in use */
};

/* Where to look for CAN nodes. Read only while a context is set (vyrdaxSetContext), and required then.
 * A search for nodes listens for their answers for half a second after it asks; a node that answers later
 * is not listed. While a node is found or used, its parent's host receives no records: docs/can-nodes.md. */
typedef struct DaxNodeOptions {
    uint32_t networkId; /* the CAN network of the context device */
} DaxNodeOptions;

VYRDAX_ASSERT_SIZE(DaxNodeOptions, 4);

/* ---- Finding ----
 *
 * `count` holds the capacity of `devices` on entry (below 0 counts as 0) and the number of records written
 * on return, which is 0 after any failure. A null `devices` with a capacity above 0 fails; with a capacity of
 * 0 or below it is an empty array, and the search runs as for any other. Finding nothing is a success, and is
 * all that a search finds while a firmware update flashes anywhere on the machine (firmware.h). Any local
 * process may take the library's flashers' hold and keep it: while it does, every search finds nothing as
 * a success, as during an update, which the library cannot tell it from; so does a search while another
 * process holds all 1024 slots of the searches (an update's own searches for its device need none). A search
 * that cannot tell what is attached fails instead: it returns 0 when this process cannot look at the
 * library's holds, as when it is out of descriptors. `types` lists the VYRDAX_DEVICE_* codes that are wanted;
 * without a list, or with an empty one, all are. */

/* `options` is optional. CAN nodes are found only when it is given. */
VYRDAX_API int vyrdaxFindDevices(DaxDevice* devices, int32_t* count, const uint32_t* types,
                                 uint32_t type_count, const DaxNodeOptions* const* options);

VYRDAX_API int vyrdaxFindDaxDevicesNewStyle(const uint32_t* types, uint32_t type_count,
                                            DaxDeviceShort* devices, int32_t* count);

/* Each bit of `type_mask` is one wanted type code, so only models with a bit of their own can be named.
 * 0 finds every model. `options` is optional. */
VYRDAX_API int vyrdaxFindDaxDevices(uint32_t type_mask, DaxDeviceShort* devices, int32_t* count);
VYRDAX_API int vyrdaxFindDaxDevicesEx(uint32_t type_mask, DaxDevice* devices, int32_t* count,
                                      const DaxNodeOptions* options);

/* Lists the port handle and serial number of every device that can still be opened, or of the first one,
 * whatever the context. Both arrays must hold DAX_MAX_DEVICES entries; `count` is only written, and is 0
 * after any failure. It fails as the other finds do when the search cannot tell what is attached. */
VYRDAX_API int vyrdaxFindAllCOMDevices(uint32_t reserved1, uint32_t reserved2, int32_t first_only,
                                       uint32_t reserved3, uint32_t reserved4, uint32_t* ports,
                                       uint32_t* serial_numbers, int32_t* count);

/* Copies the machine's table of ports in use, or its first `size` bytes. Byte N is non-zero while some
 * process holds COM port N; byte 256 + N is a second mark of the same holder. */
VYRDAX_API int vyrdaxGetOpenPorts(uint8_t* table, uint32_t size);

/* Sets for how many milliseconds the device's USB 2 bridge holds back a part-filled packet, until the device
 * is unplugged. It needs no open device or context, but the right to write the driver's "latency_timer" in
 * sysfs. Fails for a device that has no such bridge. */
VYRDAX_API int vyrdaxSetUSBLatency(const DaxDeviceShort* device, uint32_t milliseconds);

/* ---- Opening ----
 *
 * `handle` is read as well as written, so start it at 0: an object that it still names is freed first. It
 * then holds the new handle, or 0 after a failure. Free every handle with vyrdaxFreeObject.
 *
 * An open authenticates the device, updates firmware that differs from the bundle's (which can take
 * minutes) and switches traffic on. It first searches for the device that the record names, by type and
 * serial number, and fails when there is none: a record whose serial number is 0 never opens. It also
 * fails, with nothing configured or flashed, when the device at the end of the link is not that one: its
 * serial number or its type differs from the record's.
 *
 * While firmware updates run or wait anywhere on the machine, in this process or another, an open waits
 * before it searches, in the same line and order as the updates (firmware.h): for those asked for before
 * it, each for 30 minutes at most, and then opens the device as it is after them. It fails when an update
 * ahead outlasts that, or a hold that any local process may take and keep (as the flashers' hold) is kept
 * past it, and at once when this process cannot look at the library's holds. An open from a callback of an
 * update (firmware.h), whether that update waits for its turn or flashes, fails at once and touches
 * nothing: it returns 0 without a search, and `handle` and the object that it names stay as they were. So
 * does vyrdaxOpenDaxDeviceBySerialNumber, and an open that would have updated the device. Such a call has
 * no handle of its own, so it leaves no error code to read.
 *
 * `network_timeouts` is optional: DAX_MAX_NETWORKS bytes, by network id, each the pause in milliseconds
 * that ends a message on that network. Without it the defaults hold. */

/* Bits of `options`. */
enum {
    DAX_OPEN_SYNCHRONISE_CLOCK = 0x1,        /* stamp records in PC time; the open ends with traffic off */
    DAX_OPEN_NO_FIRMWARE_UPDATE = 0x2,       /* leave the firmware as it is */
    DEVICE_OPTION_DONT_ENABLE_NETCOMS = 0x4, /* leave traffic as it is: see vyrdaxEnableNetworkCom */
    DAX_OPEN_PATIENTLY = 0x10                /* give a device that is busy 10 s to settle, not 150 ms */
};

/* On success rewrites the whole of `device` with what the device reported. `node_options` is optional. */
VYRDAX_API int vyrdaxOpenDevice(DaxDevice* device, DaxHandle* handle, const uint8_t* network_timeouts,
                                uint32_t reserved, uint32_t options, const DaxNodeOptions* node_options);

/* As vyrdaxOpenDevice, but fills in only the client count and the MAC address of `device`. */
VYRDAX_API int vyrdaxOpenDaxDeviceEx(DaxDevice* device, DaxHandle* handle, const uint8_t* network_timeouts,
                                     uint32_t reserved, uint32_t options, const DaxNodeOptions* node_options);

VYRDAX_API int vyrdaxOpenDaxDevice(const DaxDeviceShort* device, DaxHandle* handle,
                                   const uint8_t* network_timeouts, uint32_t reserved, uint32_t options);

/* Switches traffic on only for the listed networks. Not for the Zeb wBMS. */
VYRDAX_API int vyrdaxOpenDaxDeviceByChannels(const DaxDeviceShort* device, DaxHandle* handle,
                                             const uint32_t* channels, uint32_t channel_count,
                                             uint32_t options, uint32_t reserved);

/* Searches first, and leaves `handle` and its object alone when no device has that serial number. A
 * non-zero `synchronise_clock` is DAX_OPEN_SYNCHRONISE_CLOCK. */
VYRDAX_API int vyrdaxOpenDaxDeviceBySerialNumber(uint32_t serial_number, DaxHandle* handle,
                                                 const void* reserved1, uint32_t reserved2,
                                                 uint32_t synchronise_clock);

/* Opens the first device whose portHandle is `port`. A `driver_type` of 0 or 3 is refused; pass 1. The two
 * halves make the 32-bit option word of the port. Firmware is updated only when `auto_update` is not 0. */
VYRDAX_API int vyrdaxOpenPortEx(uint32_t port, uint32_t reserved, uint32_t driver_type, uint32_t option_high,
                                uint32_t option_low, int32_t auto_update, const uint8_t* network_timeouts,
                                DaxHandle* handle);

/* vyrdaxOpenPortEx with the option word 0 and the automatic update. */
VYRDAX_API int vyrdaxOpenPort(uint32_t port, uint32_t reserved1, uint32_t driver_type,
                              const uint8_t* network_timeouts, const void* reserved2, DaxHandle* handle);

VYRDAX_END_DECLS

#endif
