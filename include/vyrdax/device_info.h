/* What an open device is, has and reports about itself. */
#ifndef VYRDAX_DEVICE_INFO_H
#define VYRDAX_DEVICE_INFO_H

#include <vyrdax/discovery.h>
#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

VYRDAX_API int vyrdaxGetSerialNumber(DaxHandle handle, uint32_t* serial_number);

/* Tells the device which serial number it is to use. */
VYRDAX_API bool vyrdaxSetActiveSerialNumber(DaxHandle handle, uint32_t serial_number);

/* The serial text of the circuit board, padded with zeros to `size` bytes. When it does not fit with its
 * terminator, the call fails and `size` receives the size that is needed. */
VYRDAX_API int vyrdaxGetPCBSerialNumber(DaxHandle handle, char* text, uint64_t* size);

/* The identity of the cellular modem. Fails for a model without one. */
VYRDAX_API int vyrdaxGetIMEI(DaxHandle handle, uint64_t* imei);

enum { DAX_DEVICE_STATUS_SIZE = 108 };

/* The device's latest status report, whose layout depends on the model: DAX_DEVICE_STATUS_SIZE bytes at
 * most. `size` holds the capacity on entry and the bytes copied on return. Fails before the first report. */
VYRDAX_API int vyrdaxGetDeviceStatus(DaxHandle handle, uint8_t* status, uint64_t* size);

/* The ids of the main unit's networks. `network_ids` must hold DAX_MAX_NETWORKS entries; `count` is only
 * written. */
VYRDAX_API int vyrdaxGetSupportedNetworks(DaxHandle handle, uint32_t* network_ids, uint32_t* count);

/* Whether the active unit (vyrdaxSetActiveZolvChannel) has a feature: the answer is both the result and
 * what `supported` receives. A device that cannot be asked counts as not having it. */
VYRDAX_API int vyrdaxIsDeviceFeatureSupported(DaxHandle handle, uint32_t feature, uint32_t* supported);

VYRDAX_END_DECLS

#endif
