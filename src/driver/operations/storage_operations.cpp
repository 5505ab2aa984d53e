#include "driver/operations/storage_operations.h"

#include <algorithm>

#include "driver/operations/request.h"

namespace vyrdax {
namespace {

constexpr Milliseconds kSectorReadWait = 3000ms;
constexpr Milliseconds kSectorWriteWait = 2500ms;
constexpr Milliseconds kDiskFormatWait = 1500ms;
constexpr Milliseconds kDiskProgressWait = 1000ms;
// A disk answer begins with a word that is not read.
constexpr size_t kDiskAnswerPrefix = 4;
constexpr DeviceType kModelsWithDisks[] = {DeviceType::Tovel, DeviceType::Pellmark4_4,
                                           DeviceType::Pellmark4_2, DeviceType::Talmo2, DeviceType::Ambrel};

// The answer to a disk command, after its first word.
ByteReader DiskAnswer(const Answer& answer) {
    ByteReader reader = answer.Read();
    reader.Skip(kDiskAnswerPrefix);
    return reader;
}

}  // namespace

std::optional<DaxRtcTime> GetRTC(cvyrDravik& driver) {
    if (!ModelHas(driver, &DevicePort::SupportsRtc)) return std::nullopt;
    const Answer answer = driver.Commands().Request(ExtendedCommand::RtcRead);
    ByteReader reader = answer.Read();
    DaxRtcTime time{};
    for (uint8_t* field : {&time.second, &time.minute, &time.hour, &time.weekday, &time.day, &time.month}) {
        *field = reader.U8().value_or(0);
    }
    time.year = reader.U16Le().value_or(0);
    return reader.Ok() ? std::optional(time) : std::nullopt;
}

bool SetRTC(cvyrDravik& driver, const DaxRtcTime& time) {
    if (!ModelHas(driver, &DevicePort::SupportsRtc)) return false;
    ByteWriter data;
    data.U8(time.second).U8(time.minute).U8(time.hour).U8(time.weekday).U8(time.day).U8(time.month);
    return Ask(driver, ExtendedCommand::RtcWrite, data.U16Le(time.year).View());
}

std::optional<Bytes> ReadSDCard(cvyrDravik& driver, uint8_t kind, uint32_t sector, uint32_t length,
                                bool wait) {
    ByteWriter data;
    data.U8(kind).U32Le(sector).U32Le(length);
    if (!wait) {
        return driver.Commands().Send(ExtendedCommand::SectorRead, data.View())
                   ? std::optional<Bytes>(Bytes{})
                   : std::nullopt;
    }
    Answer answer =
        driver.Commands().Request(ExtendedCommand::SectorRead, data.View(), {.timeout = kSectorReadWait});
    if (!answer.Ok()) return std::nullopt;
    answer.data.resize(std::min<size_t>(answer.data.size(), length));
    return std::move(answer.data);
}

bool WriteSDCard(cvyrDravik& driver, uint8_t kind, uint32_t sector, uint32_t word_count, ByteView data,
                 bool wait) {
    if (data.size() / 2 < word_count) return false;
    ByteWriter request;
    request.U8(kind).U32Le(sector).U32Le(word_count).Append(data.first(size_t{word_count} * 2));
    if (!wait) return driver.Commands().Send(ExtendedCommand::SectorWrite, request.View());
    return Ask(driver, ExtendedCommand::SectorWrite, request.View(), {.timeout = kSectorWriteWait});
}

std::optional<DaxDiskDetails> RequestDiskDetails(cvyrDravik& driver) {
    return DiskAnswer(driver.Commands().Request(ExtendedCommand::DiskDetails)).Record<DaxDiskDetails>();
}

bool RequestDiskFormat(cvyrDravik& driver, const DaxDiskFormat& format) {
    return Ask(driver, ExtendedCommand::DiskFormat, BytesOf(format), {.timeout = kDiskFormatWait});
}

std::optional<DaxDiskFormatProgress> RequestDiskFormatProgress(cvyrDravik& driver) {
    const Answer answer =
        driver.Commands().Request(ExtendedCommand::DiskFormatProgress, {}, {.timeout = kDiskProgressWait});
    ByteReader reader = DiskAnswer(answer);
    const auto remaining = reader.U64Le();
    const auto state = reader.U16Le();
    if (!remaining || !state) return std::nullopt;
    return DaxDiskFormatProgress{.sectorsRemaining = *remaining, .state = *state};
}

bool RequestDiskFormatCancel(cvyrDravik& driver) {
    return Ask(driver, ExtendedCommand::DiskFormatCancel);
}

bool RequestDiskRangeOperation(cvyrDravik& driver, uint32_t operation, uint64_t first, uint64_t count) {
    const auto type = driver.GetDaxDevice().deviceType;
    if (std::ranges::count(kModelsWithDisks, DeviceType{type}) == 0) return true;
    return Ask(driver, ExtendedCommand::DiskRange,
               ByteWriter().U32Le(operation).U64Le(first).U64Le(count).View());
}

}  // namespace vyrdax
