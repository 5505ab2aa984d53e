/* Firmware versions, updates and variants. */
#ifndef VYRDAX_FIRMWARE_H
#define VYRDAX_FIRMWARE_H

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

/* The firmware that the device runs. */
VYRDAX_API int vyrdaxGetHWFirmwareInfo(DaxHandle handle, DaxFirmwareInfo* info);

/* The firmware that the bundle holds for the device. The two functions do the same. */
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
 * more than were copied; with none it is 0 and the call fails. `refresh` asks the device anew. */
VYRDAX_API int vyrdaxGetComponentVersions(DaxHandle handle, DaxComponentVersion* versions, uint64_t* count,
                                          uint8_t refresh);

/* ---- Updating ----
 *
 * An update can take minutes, and the device must stay attached and powered meanwhile. */

/* Called during an update whenever its text or percentage changes. The text lasts for the call. */
typedef void (*DaxReflashCallback)(const DaxChar16* text, uint32_t percent);
/* Stands in for the library's own question before a device is updated: non-zero lets the update run. */
typedef int (*DaxPromptCallback)(uint32_t serial_number);

/* 1 when the firmware of some chip differs from the bundle's. Writes nothing to the device. */
VYRDAX_API int vyrdaxFirmwareUpdateRequired(DaxHandle handle);

/* Writes the bundle's firmware to every chip, current or not, and connects to the device again. */
VYRDAX_API int vyrdaxForceFirmwareUpdate(DaxHandle handle);

/* Switches whether the device starts in safe mode. */
VYRDAX_API int vyrdaxSetSafeBootMode(DaxHandle handle, uint8_t enable);

/* ---- Variants ---- */

/* The active variant; 0 for a model that has only one. */
VYRDAX_API int vyrdaxGetFirmwareVariant(DaxHandle handle, uint32_t* variant);

/* Updates the device to another variant. 1 also when that is already the active one. */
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
