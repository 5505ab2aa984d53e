// The J2534 command export: the commands on a device, and the challenge that needs none.
#include <vyrdax/j2534.h>

#include <cstring>

#include "platform/options/options.h"
#include "platform/os/block_cipher.h"
#include "sim/application.h"
#include "tests/api/api_fixture.h"

namespace vyrdax::test {
namespace {

// Builds command records, passes them to vyrdaxJ2534Cmd and reads the answers out of the same
// bytes. A record is a command byte followed by words at offsets 1, 5 and 9, which makes 13 bytes.
// The device commands run on an open handle, while the challenge runs with handle 0 and finds its
// key through the value argument. Its text is sealed before the call, and the reply is unsealed in
// place.
struct Record {
    explicit Record(uint8_t command, uint32_t a = 0, uint32_t b = 0) : bytes(13) {
        bytes[0] = command;
        std::memcpy(&bytes[1], &a, 4);
        std::memcpy(&bytes[5], &b, 4);
    }
    uint32_t Word(size_t offset) const {
        uint32_t word = 0;
        std::memcpy(&word, &bytes[offset], 4);
        return word;
    }
    // The size is passed apart from the buffer, so a test can announce a shorter record than it
    // holds. Answers stay in bytes, so a caller that wants them needs a named Record.
    int Run(DaxHandle handle, uint64_t* value = nullptr, size_t size = 13) {
        return vyrdaxJ2534Cmd(handle, bytes.data(), static_cast<int16_t>(size), value);
    }

    std::vector<uint8_t> bytes;
};

using J2534 = ApiTest;

TEST_F(J2534, CommandsReachTheDriver) {
    const DaxHandle handle = Open();

    Record exchange(DAX_J2534_EXCHANGE_FLAG);
    // Byte 1 carries the new flag in and the previous one out. Sending 1 brings back 0, then
    // sending 0 brings back 1, which shows that the first call stored its flag.
    exchange.bytes[1] = 1;
    EXPECT_EQ(exchange.Run(handle), 1);
    EXPECT_EQ(exchange.bytes[1], 0);  // it was clear
    exchange.bytes[1] = 0;
    EXPECT_EQ(exchange.Run(handle), 1);
    EXPECT_EQ(exchange.bytes[1], 1);

    Record queue(DAX_J2534_TX_QUEUE_STATUS);
    EXPECT_EQ(queue.Run(handle), 1);
    EXPECT_EQ(queue.Word(5), 24'576u);
    EXPECT_EQ(queue.Run(handle, nullptr, 12), 0);  // too short for word C

    Record rate(DAX_J2534_GET_BIT_RATE, DAX_NETWORK_HS_CAN);
    EXPECT_EQ(rate.Run(handle), 0);
    // The rate comes back in word B, and the call returns 0 even though the word is filled.
    EXPECT_EQ(rate.Word(5), 500'000u);

    // Word B starts as 7, which is neither accepted answer, so a call that left it alone would
    // fail the check.
    Record format(DAX_J2534_GET_FD_FORMAT, DAX_NETWORK_HS_CAN, 7);
    format.Run(handle);
    EXPECT_THAT(format.Word(5), testing::AnyOf(0u, 1u));

    EXPECT_EQ(Record(DAX_J2534_IS_CONNECTED).Run(handle), 1);
    EXPECT_EQ(Record(25).Run(handle), 0);
    EXPECT_EQ(Record(15).Run(handle), 1);
    EXPECT_EQ(Record(DAX_J2534_HW_TIME).Run(handle), 0);  // no place for the time
    uint64_t time = 0;
    EXPECT_EQ(Record(DAX_J2534_HW_TIME).Run(handle, &time), 1);
    EXPECT_NE(time, 0u);
    EXPECT_EQ(Record(DAX_J2534_IS_CONNECTED).Run(0), 0);
}

TEST_F(J2534, AReadOfANetworkWithoutSettingsFailsAndStillSetsWordB) {
    const DaxHandle handle = Open();
    const struct {
        uint8_t command;
        uint32_t b, result;
    } cases[] = {
        {DAX_J2534_GET_FD_FORMAT, 7, 1},  // read as format 0
        {DAX_J2534_GET_FD_TERMINATION, 5, 3},
        {DAX_J2534_GET_FD_TERMINATION, 3, 3},
        {DAX_J2534_GET_FD_TERMINATION, 0, 0},
    };
    // The return value alone would not show that word B is rewritten: for the termination, 5 and 3
    // both end as 3, while 0 stays 0.
    for (const auto& [command, b, result] : cases) {
        SCOPED_TRACE(testing::Message() << int{command} << " " << b);
        Record record(command, 0xFFFF, b);
        EXPECT_EQ(record.Run(handle), 0);
        EXPECT_EQ(record.Word(5), result);
    }
}

TEST_F(J2534, TheChallengeIsAnsweredUnderTheKeyOfTheHandleWithoutADevice) {
    const os::CipherKey key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(WriteSecretOption("J2534Key7", key));
    // The 7 selects the option J2534Key7 written above.
    uint64_t value = 7 + DAX_J2534_KEY_HANDLE_OFFSET;

    const auto challenge = [&](std::string_view text, size_t room) {
        std::vector<uint8_t> record(1 + room);
        record[0] = DAX_J2534_CHALLENGE;
        std::ranges::copy(text, record.begin() + 1);
        const auto sealed = os::EncryptInPlace(key, std::span(record).subspan(1), text.size());
        EXPECT_TRUE(sealed);
        // Cuts the record to the command byte and the sealed bytes. If sealing failed, only the
        // command byte is left, a length that the command refuses.
        record.resize(1 + sealed.value_or(0));
        return record;
    };

    // The leading space is skipped when the number is read, so the reply is the text of 12345 plus
    // the addend, sealed under the same key.
    std::vector<uint8_t> record = challenge(" 12345", 32);
    ASSERT_EQ(vyrdaxJ2534Cmd(0, record.data(), static_cast<int16_t>(record.size()), &value), 1);
    const auto plain = os::DecryptInPlace(key, std::span(record).subspan(1));
    ASSERT_TRUE(plain);
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[1]), std::to_string(12345 + DAX_J2534_ADDEND).c_str());

    // A number beyond 32 bits is read as their limit, and the sum does not overflow.
    record = challenge("99999999999", 16);
    ASSERT_EQ(vyrdaxJ2534Cmd(0, record.data(), static_cast<int16_t>(record.size()), &value), 1);
    ASSERT_TRUE(os::DecryptInPlace(key, std::span(record).subspan(1)));
    // The expected sum is taken in 64 bits, as INT32_MAX plus the addend need not fit in 32.
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[1]),
                 std::to_string(INT32_MAX + int64_t{DAX_J2534_ADDEND}).c_str());

    record = challenge("1", 16);
    // No key is written here for number 8, so the same kind of record that was answered under 7 is
    // refused.
    uint64_t unknown = 8 + DAX_J2534_KEY_HANDLE_OFFSET;
    EXPECT_EQ(vyrdaxJ2534Cmd(0, record.data(), static_cast<int16_t>(record.size()), &unknown), 0);
    EXPECT_EQ(vyrdaxJ2534Cmd(0, record.data(), static_cast<int16_t>(record.size()), nullptr), 0);
    for (const int16_t length : {-5, 0, 1}) EXPECT_EQ(vyrdaxJ2534Cmd(0, record.data(), length, &value), 0);
    EXPECT_EQ(vyrdaxJ2534Cmd(0, record.data(), 5, &value), 0);  // not a whole block
}

}  // namespace
}  // namespace vyrdax::test
