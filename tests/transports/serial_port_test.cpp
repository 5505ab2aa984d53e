#include "transports/serial/serial_port.h"

#include <gmock/gmock.h>

#include <future>
#include <numeric>

#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/watched_tty.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;
namespace line_error = os::line_error;

class SerialPortTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(port.Open(WatchedPort::kNumber)); }

    void Arrive(const std::string& text, size_t total) {
        ASSERT_TRUE(line.Device().WriteAll(AsBytes(text)));
        ASSERT_TRUE(Eventually([&] { return port.HasBytes(total); }));
    }

    WatchedPort line;
    CSerialPort port{line.Opener()};
    Bytes buffer = Bytes(8);
};

TEST_F(SerialPortTest, ReadsOnlyWhatIsQueued) {
    EXPECT_EQ(port.Read(buffer), 0u);
    Arrive("123456789", 9);
    EXPECT_FALSE(port.HasBytes(10));

    line.next_line_errors = line_error::kParity;
    EXPECT_FALSE(port.HasBytes(1));
    line.next_line_errors = line_error::kParity;
    EXPECT_EQ(port.Read(buffer), std::nullopt);

    EXPECT_EQ(port.Read(buffer), 8u);
    EXPECT_EQ(AsText(buffer), "12345678");
    EXPECT_EQ(port.Read(buffer), 1u);
}

TEST_F(SerialPortTest, DrainDropsMoreThanOneReadTakes) {
    const Bytes flood(CSerialPort::kLongestRead + 1000, 'x');
    ASSERT_GT(line.Device().WriteSome(flood), 4096u);
    ASSERT_TRUE(Eventually([&] { return port.HasBytes(1); }));
    EXPECT_TRUE(port.Drain());
    Arrive("y", 1);
    EXPECT_EQ(port.Read(buffer), 1u);
    EXPECT_EQ(buffer[0], 'y');
}

TEST_F(SerialPortTest, AWriteWaitsForASlowPeerButNotForADeadOne) {
    Bytes data(200'000);
    std::iota(data.begin(), data.end(), 0);
    auto received = std::async(std::launch::async, [&] { return ReadExactly(line.Device(), data.size()); });
    EXPECT_TRUE(port.Write(data));
    EXPECT_TRUE(received.get() == data);

    const FastClock clock(20ms);
    EXPECT_FALSE(port.Write(data));
}

TEST_F(SerialPortTest, DrivesTheModemLines) {
    EXPECT_TRUE(port.SetLineSettings(9600, 7, os::Parity::Even, os::StopBits::Two));
    EXPECT_EQ(line.settings, (os::LineSettings{9600, 7, os::Parity::Even, os::StopBits::Two, false}));
    EXPECT_THAT(std::exchange(line.events, {}), ElementsAre("DTR-", "RTS+"));

    // The handshake lasts until neither direction wants it.
    EXPECT_TRUE(port.SetCtsFlowControl(true) && port.SetRtsControl(RtsControl::Handshake) &&
                port.SetCtsFlowControl(false) && port.SetRtsControl(RtsControl::Toggle));
    EXPECT_THAT(std::exchange(line.events, {}), ElementsAre("flow+", "RTS+", "flow-", "RTS-"));
    EXPECT_TRUE(port.Write(buffer));
    EXPECT_THAT(line.events, ElementsAre("RTS+", "RTS-"));
}

TEST_F(SerialPortTest, IsHeldByOneAndUselessWhenClosed) {
    EXPECT_FALSE(CSerialPort().Open(WatchedPort::kNumber));
    EXPECT_TRUE(port.Open(WatchedPort::kNumber));
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Close() || port.Write(buffer) || port.Read(buffer) || port.HasBytes(0) ||
                 port.Drain() || port.SetDtrControl(DtrControl::On) || port.SetRtsControl(RtsControl::On) ||
                 port.SetCtsFlowControl(true) || port.SetLineSettings(9600, 8, {}, {}));
}

class TextSerialPortTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(port.Open(WatchedPort::kNumber)); }

    WatchedPort line;
    cvyrSerialPort port{line.Opener()};
    Bytes buffer = Bytes(8);
};

TEST_F(TextSerialPortTest, NamesTheFirstLineError) {
    const std::tuple<uint32_t, std::string_view, uint32_t> cases[] = {
        {line_error::kParity | line_error::kFraming, "FRAMING ERROR DETECTED", 2},
        {line_error::kBreak | line_error::kInputOverflow, "INPUT BUFFER OVERFLOW ERROR", 32},
        {line_error::kParity, "PARITY ERROR", 64},
        {0x10000, "UNKNOWN ERROR", 0}};
    for (const auto& [errors, text, code] : cases) {
        line.next_line_errors = errors;
        EXPECT_EQ(port.Read(buffer), std::nullopt);
        EXPECT_EQ(port.GetLastErrorText(), text);
        EXPECT_EQ(port.GetLastErrorCode(), code);
    }
}

TEST_F(TextSerialPortTest, SaysWhatFailed) {
    line.settings = {300, 7, os::Parity::Odd, os::StopBits::Two};
    EXPECT_TRUE(port.Configure(19200, 8, true));
    EXPECT_EQ(line.settings, (os::LineSettings{19200, 8, os::Parity::None, os::StopBits::Two, true}));

    const auto failure = [&](bool succeeded) { return succeeded ? "" : port.GetLastErrorText(); };
    EXPECT_EQ(failure(port.Configure(19200, 9, false)), "PORT SETTINGS NOT UPDATED.");
    line.Device().Reset();
    EXPECT_EQ(failure(port.Write(buffer)), "WRITE FAILED");
    EXPECT_EQ(failure(port.Read(buffer).has_value()), "ClearCommError failed.");
    EXPECT_EQ(failure(port.Close()), "");
    EXPECT_EQ(failure(port.Close()), "FAILED TO CLOSE PORT");
    EXPECT_EQ(failure(port.Write(buffer)), "INVALID SERIAL PORT, TRY OPENING AGAIN.");
    EXPECT_EQ(failure(port.Open(WatchedPort::kNumber + 1)), "FAILED TO OPEN PORT");
}

TEST_F(TextSerialPortTest, ReadsALineUnlessItIsLateOrEndless) {
    const std::string text = std::string(3000, 'a') + '\n';
    ASSERT_TRUE(line.Device().WriteAll(AsBytes(text)));
    line.next_line_errors = line_error::kBreak;
    EXPECT_EQ(port.ReadLine(30s), text);
    EXPECT_EQ(port.ReadLine(20ms), std::nullopt);

    const auto sent = std::async(
        std::launch::async, [&] { return line.Device().WriteAll(AsBytes(std::string(18'000, 'a') + '\r')); });
    EXPECT_EQ(port.ReadLine(kForever), std::nullopt);
}

}  // namespace
}  // namespace vyrdax::test
