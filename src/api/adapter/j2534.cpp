// The adapter's side of the J2534 command export: each command number is one driver operation.
#include <vyrdax/j2534.h>

#include "api/adapter/adapter.h"
#include "driver/settings/network_operations.h"

namespace vyrdax {
namespace {

constexpr size_t kWordA = 1;
constexpr size_t kWordB = 5;
constexpr size_t kWordC = 9;
constexpr size_t kFlagByte = 9;
constexpr uint32_t kTerminated = 3;

// The host's record: what each command reads of it, and where it writes its results.
class CommandRecord {
public:
    explicit CommandRecord(MutableByteView bytes) : bytes_(bytes) {}

    bool Holds(size_t size) const { return bytes_.size() >= size; }
    uint8_t Byte(size_t offset) const { return ByteReader(bytes_).Skip(offset).U8().value_or(0); }
    uint32_t Word(size_t offset) const { return ByteReader(bytes_).Skip(offset).U32Le().value_or(0); }
    void SetByte(size_t offset, uint8_t value) { bytes_[offset] = value; }
    void SetWord(size_t offset, uint32_t value) {
        for (size_t i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> 8 * i);
    }

private:
    MutableByteView bytes_;
};

// The size of the fields that a command reads or writes.
size_t RecordSizeOf(uint8_t command) {
    switch (command) {
        case DAX_J2534_TX_QUEUE_STATUS:
            return kWordC + 4;
        case DAX_J2534_GET_BIT_RATE:
        case DAX_J2534_GET_FD_BIT_RATE:
        case DAX_J2534_SET_FD_BIT_RATE:
            return kFlagByte + 1;
        case DAX_J2534_SET_BIT_RATE:
        case DAX_J2534_GET_FD_TERMINATION:
        case DAX_J2534_SET_FD_TERMINATION:
        case DAX_J2534_GET_FD_FORMAT:
        case DAX_J2534_SET_FD_FORMAT:
            return kWordB + 4;
        default:
            return kWordA + 1;
    }
}

}  // namespace

int CDaxBaseOvercvyrDravik::J2534Cmd(MutableByteView bytes, uint64_t* value) {
    CommandRecord record(bytes);
    const uint8_t command = record.Byte(0);
    if (!record.Holds(RecordSizeOf(command))) return 0;
    const NetworkId network = record.Word(kWordA);
    const uint32_t b = record.Word(kWordB);
    cvyrDravik& driver = *driver_;

    switch (command) {
        case DAX_J2534_FLAG_ON:
            j2534_flag_ = true;
            return 0;
        case DAX_J2534_EXCHANGE_FLAG:
            record.SetByte(kWordA, j2534_flag_.exchange(record.Byte(kWordA) > 0));
            return 1;
        case DAX_J2534_CONFIGURE_A:
            return value != nullptr;
        case DAX_J2534_CONFIGURE_B:
            return 1;
        case DAX_J2534_SET_FLAG:
            j2534_flag_ = record.Byte(kWordA) != 0;
            return 1;
        case DAX_J2534_SET_BIT_RATE:
            return driver.IsConnected() && SetNetworkBitRate(driver, network, b, true);
        case DAX_J2534_GET_BIT_RATE:
        case DAX_J2534_GET_FD_BIT_RATE: {
            const auto rate = command == DAX_J2534_GET_BIT_RATE ? GetBaudRate(driver, network)
                                                                : GetFDBaudRate(driver, network);
            if (rate) record.SetWord(kWordB, *rate);
            return 0;
        }
        case DAX_J2534_NO_TX_WAKEUP:
            driver.SetNoTxWakeup(record.Byte(kWordA) != 0);
            return 1;
        case DAX_J2534_WAKE_TX:
            driver.WakeTransmitThread();
            return 1;
        case DAX_J2534_IS_CONNECTED:
        case DAX_J2534_IS_CONNECTED + 1:
            return driver.IsConnected();
        case DAX_J2534_TX_QUEUE_STATUS: {
            const TxQueueStatus status = driver.GetTxQueueStatus();
            record.SetWord(kWordA, status.waiting);
            record.SetWord(kWordB, status.capacity);
            record.SetWord(kWordC, status.in_transport);
            return 1;
        }
        case DAX_J2534_TX_QUEUE_STATUS + 2:  // 15
            return 1;
        case DAX_J2534_TX_CHECKSUM:
            driver.SetTransmitChecksum(record.Byte(kWordA) > 0);
            return 0;
        case DAX_J2534_HW_TIME: {
            const auto time = value ? driver.Time().RequestHWTime() : std::nullopt;
            if (time) *value = *time;
            return time.has_value();
        }
        case DAX_J2534_SET_FD_BIT_RATE:
            return driver.IsConnected() &&
                   SetNetworkFDBitRate(driver, network, b, record.Byte(kFlagByte) != 0);
        case DAX_J2534_GET_FD_TERMINATION: {
            // A failed read answers what the host's word said, as 3 or 0.
            const auto on = GetCANFDTermination(driver, network);
            record.SetWord(kWordB, on.value_or(b != 0) ? kTerminated : 0);
            return on.has_value();
        }
        case DAX_J2534_SET_FD_TERMINATION:
            return SetCANFDTermination(driver, network, b == kTerminated);
        case DAX_J2534_GET_FD_FORMAT: {
            const auto format = GetCANFDFormat(driver, network);
            record.SetWord(kWordB, format.value_or(0) == 0 ? 1 : 0);
            return format.has_value();
        }
        case DAX_J2534_SET_FD_FORMAT:
            return SetCANFDFormat(driver, network, b == 0 ? 1 : 0);
        default:
            return 0;
    }
}

}  // namespace vyrdax
