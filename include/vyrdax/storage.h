/* The device's SD card and disks. */
#ifndef VYRDAX_STORAGE_H
#define VYRDAX_STORAGE_H

#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

enum { DAX_SECTOR_SIZE = 512, DAX_MAX_DISKS = 11 };

/* `data` must hold DAX_SECTOR_SIZE bytes. `length` receives the number read, 0 after a failure. Waits up
 * to 3 s. */
VYRDAX_API int vyrdaxReadSDCard(DaxHandle handle, uint32_t sector, uint8_t* data, uint32_t* length);

/* Writes DAX_SECTOR_SIZE bytes. Waits up to 2.5 s. */
VYRDAX_API int vyrdaxWriteSDCard(DaxHandle handle, uint32_t sector, const uint8_t* data);

/* How several disks make one volume. */
enum { DAX_DISK_LAYOUT_SPANNED = 0, DAX_DISK_LAYOUT_STRIPED = 1, DAX_DISK_LAYOUT_MIRRORED = 2 };

/* Bits of DaxDiskInfo.flags. */
enum { DAX_DISK_PRESENT = 0x1, DAX_DISK_FORMATTED = 0x2 };

typedef struct DaxDiskInfo {
    uint64_t sectorCount;
    uint32_t sectorSize;
    uint32_t flags;
} DaxDiskInfo;

typedef struct DaxDiskDetails {
    uint32_t layout;    /* DAX_DISK_LAYOUT_* */
    uint32_t diskCount; /* the entries of `disks` that are used */
    DaxDiskInfo disks[DAX_MAX_DISKS];
} DaxDiskDetails;

VYRDAX_ASSERT_SIZE(DaxDiskInfo, 16);
VYRDAX_ASSERT_SIZE(DaxDiskDetails, 184);
VYRDAX_ASSERT_OFFSET(DaxDiskDetails, disks, 8);

VYRDAX_API int vyrdaxRequestDiskDetails(DaxHandle handle, DaxDiskDetails* details);

typedef struct DaxDiskFormat {
    uint32_t layout; /* DAX_DISK_LAYOUT_* */
    uint32_t disks;  /* bit N: format disk N */
} DaxDiskFormat;

VYRDAX_ASSERT_SIZE(DaxDiskFormat, 8);

/* Values of DaxDiskFormatProgress.state. */
enum { DAX_FORMAT_IDLE = 0, DAX_FORMAT_RUNNING = 1 };

#pragma pack(push, 2)
typedef struct DaxDiskFormatProgress {
    uint64_t sectorsRemaining;
    uint16_t state;
} DaxDiskFormatProgress;
#pragma pack(pop)

VYRDAX_ASSERT_SIZE(DaxDiskFormatProgress, 10);
VYRDAX_ASSERT_OFFSET(DaxDiskFormatProgress, state, 8);

/* Starts to erase and format disks; the device goes on by itself. Waits up to 1.5 s. */
VYRDAX_API int vyrdaxRequestDiskFormat(DaxHandle handle, const DaxDiskFormat* format);
/* Waits up to 1 s. */
VYRDAX_API int vyrdaxRequestDiskFormatProgress(DaxHandle handle, DaxDiskFormatProgress* progress);
VYRDAX_API int vyrdaxRequestDiskFormatCancel(DaxHandle handle);

VYRDAX_END_DECLS

#endif
