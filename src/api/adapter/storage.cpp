// The adapter's SD card, disks and clocks.
#include "api/adapter/adapter.h"
#include "driver/operations/storage_operations.h"

namespace vyrdax {
namespace {

constexpr uint16_t kRtcCentury = 2000;
// The low byte of a year from 2000 to 2255, plus this, is the year less 2000.
constexpr uint8_t kRtcYearByteOffset = 48;

}  // namespace

std::optional<size_t> CDaxBaseOvercvyrDravik::ReadSDCard(uint32_t sector, MutableByteView data) {
    const auto read = vyrdax::ReadSDCard(*driver_, kSdCardSectors, sector, DAX_SECTOR_SIZE, true);
    return read ? std::optional(CopyBytes(*read, data.first(std::min<size_t>(data.size(), DAX_SECTOR_SIZE))))
                : std::nullopt;
}

bool CDaxBaseOvercvyrDravik::WriteSDCard(uint32_t sector, ByteView data) {
    return vyrdax::WriteSDCard(*driver_, kSdCardSectors, sector, DAX_SECTOR_SIZE / 2, data, true);
}

bool CDaxBaseOvercvyrDravik::ReadSDCardEx(uint8_t kind, uint32_t sector, MutableByteView data, bool wait) {
    // A failed read must not hand out what an earlier one left.
    std::ranges::fill(data, 0);
    const auto read = vyrdax::ReadSDCard(*driver_, kind, sector, static_cast<uint32_t>(data.size()), wait);
    if (read) CopyBytes(*read, data);
    return read.has_value();
}

bool CDaxBaseOvercvyrDravik::WriteSDCardEx(uint8_t kind, uint32_t sector, ByteView data, bool wait) {
    return vyrdax::WriteSDCard(*driver_, kind, sector, static_cast<uint32_t>(data.size() / 2), data, wait);
}

std::optional<DaxDiskDetails> CDaxBaseOvercvyrDravik::RequestDiskDetails() {
    return vyrdax::RequestDiskDetails(*driver_);
}

bool CDaxBaseOvercvyrDravik::RequestDiskFormat(const DaxDiskFormat& format) {
    return vyrdax::RequestDiskFormat(*driver_, format);
}

std::optional<DaxDiskFormatProgress> CDaxBaseOvercvyrDravik::RequestDiskFormatProgress() {
    return vyrdax::RequestDiskFormatProgress(*driver_);
}

bool CDaxBaseOvercvyrDravik::RequestDiskFormatCancel() {
    return vyrdax::RequestDiskFormatCancel(*driver_);
}

bool CDaxBaseOvercvyrDravik::RequestDiskRangeOperation(uint32_t operation, uint64_t first, uint64_t count) {
    return vyrdax::RequestDiskRangeOperation(*driver_, operation, first, count);
}

std::optional<DaxClockTime> CDaxBaseOvercvyrDravik::GetRTC() {
    const auto time = vyrdax::GetRTC(*driver_);
    if (!time) return std::nullopt;
    return DaxClockTime{.second = time->second,
                        .minute = time->minute,
                        .hour = time->hour,
                        .day = time->day,
                        .month = time->month,
                        .year = static_cast<uint8_t>(time->year + kRtcYearByteOffset)};
}

bool CDaxBaseOvercvyrDravik::SetRTC(const DaxClockTime& time) {
    const DaxRtcTime record{.second = time.second,
                            .minute = time.minute,
                            .hour = time.hour,
                            .day = time.day,
                            .month = time.month,
                            .year = static_cast<uint16_t>(time.year + kRtcCentury)};
    return vyrdax::SetRTC(*driver_, record);
}

bool CDaxBaseOvercvyrDravik::SendHWTimeRequest() {
    return driver_->Time().SendHWTimeRequest();
}

std::optional<uint64_t> CDaxBaseOvercvyrDravik::ReceiveHWTimeResponse(Milliseconds timeout) {
    if (!CheckLink(__func__)) return std::nullopt;
    const auto ticks = driver_->Time().ReceiveHWTimeResponse(timeout);
    if (!ticks) driver_->SetLastAPIError(Error::DeviceNotResponding);
    return ticks;
}

}  // namespace vyrdax
