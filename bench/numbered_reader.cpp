#include "bench/numbered_reader.h"

#include <cstring>

namespace vyrdax::bench {
namespace {

// The identifiers of the load, whose lowest byte is that of the frame's number.
constexpr uint32_t kFirstLoadIdentifier = 0x100;
constexpr uint32_t kLastLoadIdentifier = 0x1FF;

bool IsLoadFrame(const DaxMessage& record) {
    return record.protocol == DAX_PROTOCOL_CAN && (record.status & DAX_STATUS_TRANSMITTED) == 0 &&
           record.networkIdLow == DAX_NETWORK_HS_CAN && record.arbitrationId >= kFirstLoadIdentifier &&
           record.arbitrationId <= kLastLoadIdentifier;
}

}  // namespace

NumberedReader::NumberedReader(HostLibrary& library, DaxHandle handle, uint64_t first_number)
    : library_(library), handle_(handle), records_(DAX_MAX_MESSAGES), next_(first_number) {}

bool NumberedReader::Take(uint32_t timeout_ms) {
    if (library_.vyrdaxWaitForRxMessagesWithTimeOut(handle_, timeout_ms) < 0) return false;
    int32_t count = 0;
    int32_t errors = 0;
    const bool up = library_.vyrdaxGetMessages(handle_, records_.data(), &count, &errors) != 0;
    for (int32_t i = 0; i < count; ++i) {
        const DaxMessage& record = records_[i];
        if (!IsLoadFrame(record)) continue;
        uint64_t number = 0;
        std::memcpy(&number, record.data, sizeof number);
        ++taken_;
        if (number == next_) {
            ++next_;
        } else if (number > next_) {
            faults_ += number - next_;
            next_ = number + 1;
        } else {
            ++faults_;
        }
    }
    return up;
}

}  // namespace vyrdax::bench
