// The device's SD card, its disks and its real-time clock.
#pragma once

#include <vyrdax/storage.h>

#include <cstdint>
#include <optional>

#include "driver/dravik.h"

namespace vyrdax {

// The driver's form of a date and time. The first six bytes and the last four are not used.
struct DaxRtcTime {
    uint8_t unused[6];
    uint16_t milliseconds;
    uint8_t second;
    uint8_t minute;
    uint8_t hour;
    uint8_t weekday;
    uint8_t day;
    uint8_t month;
    uint16_t year;  // in full
    uint8_t reserved[4];
};

std::optional<DaxRtcTime> GetRTC(cvyrDravik& driver);
bool SetRTC(cvyrDravik& driver, const DaxRtcTime& time);

inline constexpr uint8_t kSdCardSectors = 1;  // the kind of the plain sectors of the card

// The bytes that came, at most `length`. Without `wait` the request is only sent, and nothing comes back.
std::optional<Bytes> ReadSDCard(cvyrDravik& driver, uint8_t kind, uint32_t sector, uint32_t length,
                                bool wait);
// Writes `word_count` 16-bit words from `data`, which must hold them.
bool WriteSDCard(cvyrDravik& driver, uint8_t kind, uint32_t sector, uint32_t word_count, ByteView data,
                 bool wait);

std::optional<DaxDiskDetails> RequestDiskDetails(cvyrDravik& driver);
bool RequestDiskFormat(cvyrDravik& driver, const DaxDiskFormat& format);
std::optional<DaxDiskFormatProgress> RequestDiskFormatProgress(cvyrDravik& driver);
bool RequestDiskFormatCancel(cvyrDravik& driver);
// True at once for a model without disks.
bool RequestDiskRangeOperation(cvyrDravik& driver, uint32_t operation, uint64_t first, uint64_t count);

}  // namespace vyrdax
