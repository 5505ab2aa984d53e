#include "bootloaders/serial/serial_port_bootloader.h"

#include <gmock/gmock.h>

#include <future>

#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/watched_tty.h"

namespace vyrdax::test {
namespace {

using Loader = CSerialPortBootloader;
using Mode = Loader::Mode;
using Page = std::array<uint8_t, Loader::kPageSize>;

// What the controller expects, and what it answers.
struct Step {
    Bytes request;
    Bytes answer;
};

Bytes operator+(Bytes a, ByteView b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kAck = {0x55};
const Bytes kDone = {0x20, 0x20};
const Bytes kRefused = {0x00, 0x00};
const Bytes kSelectBlocks = {0x81, 0x01, 0x82};
const Bytes kSelectBytes = {0x81, 0x02, 0x83};

class SerialBootloaderTest : public testing::Test {
protected:
    SerialBootloaderTest() {
        line.on_dtr = [this](bool on) { line.Device().WriteAll(on ? greeting : Bytes{}); };
        for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }

    // The result of `operation` with a controller that plays the steps and hears nothing else.
    Loader::Result With(const std::vector<Step>& steps, const std::function<Loader::Result()>& operation) {
        auto controller = std::async(std::launch::async, [&] {
            for (const Step& step : steps) {
                EXPECT_EQ(ReadExactly(line.Device(), step.request.size()), step.request);
                line.Device().WriteAll(step.answer);
            }
        });
        const Loader::Result result = operation();
        controller.get();
        EXPECT_FALSE(line.Device().WaitReadable(0ms));
        return result;
    }

    Loader::Result Connect(Mode mode, const Bytes& answer) {
        const Bytes request = mode == Mode::Page ? Bytes{0x0B, 0x05} : Bytes{0x0F, 0x40, 0x40};
        return With({{request, answer}}, [&] { return loader.Connect(mode, WatchedPort::kNumber, 57600); });
    }
    void ConnectForPages() { ASSERT_EQ(Connect(Mode::Page, {0x55, 0x99, 0x55}), Loader::kOk); }
    void ConnectForPackets() { ASSERT_EQ(Connect(Mode::Packet, {0x22, 10, 1, 0x2D}), Loader::kOk); }

    FastClock clock;
    WatchedPort line;
    CSerialPort port{line.Opener()};
    Loader loader{port};
    Bytes greeting = kAck;
    Page page;
    Bytes memory = Bytes(Loader::kMemorySize, 0xFF);
    const Loader::Image image{memory};
};

TEST_F(SerialBootloaderTest, ConnectResetsTheControllerAndIgnoresEarlierNoise) {
    line.Device().WriteAll(AsBytes("noise"));
    ConnectForPages();
    EXPECT_THAT(line.events,
                testing::ElementsAre("DTR-", "RTS+", "DTR-", "RTS-", "discard", "DTR+", "flow+", "RTS+"));
    EXPECT_EQ(line.settings, (os::LineSettings{.baud_rate = 57600, .hardware_handshake = true}));
    EXPECT_GE(clock.Slept(), 410ms);
}

TEST_F(SerialBootloaderTest, ConnectSaysWhatWentWrong) {
    EXPECT_EQ(loader.Connect(Mode::Page, WatchedPort::kNumber + 1, 9600), Loader::kOpenFailed);
    EXPECT_EQ(loader.Connect(Mode::Page, WatchedPort::kNumber, 0), Loader::kConfigureFailed);
    EXPECT_EQ(Connect(Mode::Packet, {0x22, 10, 2, 0x2E}), Loader::kWrongIdentification);
    EXPECT_EQ(Connect(Mode::Packet, {0x21, 10, 0x2B}), Loader::kWrongIdentification);
    EXPECT_EQ(Connect(Mode::Packet, kRefused), 0);
    greeting = {0x54};
    EXPECT_EQ(loader.Connect(Mode::Page, WatchedPort::kNumber, 9600), Loader::kFailed);
    greeting = {};
    clock.SetPatience(20ms);
    EXPECT_EQ(loader.Connect(Mode::Page, WatchedPort::kNumber, 9600), Loader::kNoAnswer);
}

TEST_F(SerialBootloaderTest, MovesPages) {
    ConnectForPages();
    EXPECT_EQ(With({{Bytes{1, 0x08, 0x24} + page, kAck}}, [&] { return loader.WritePageAt(0x2408, page); }),
              1);
    EXPECT_EQ(With({{Bytes{7} + page, {0xAA}}}, [&] { return loader.WritePage(page); }), Loader::kFailed);
    EXPECT_EQ(With({{{3}, kAck}, {{4}, kAck}, {{6}, kAck}},
                   [&] { return loader.SendCommand3() + loader.SendCommand4() + loader.SendCommand6(); }),
              3);

    Page read{};
    EXPECT_EQ(With({{{2, 0x34, 0x12}, kAck + page + kAck + AsBytes("stale")}},
                   [&] { return loader.ReadPageAt(0x1234, read); }),
              1);
    EXPECT_EQ(std::exchange(read, {}), page);
    EXPECT_EQ(With({{{8}, kAck + page + kAck}}, [&] { return loader.ReadPage(read); }), 1);
    EXPECT_EQ(read, page);

    EXPECT_EQ(With({}, [&] { return loader.WritePageAt(0x2004, page); }), Loader::kUnalignedAddress);
    EXPECT_EQ(With({}, [&] { return loader.WriteByteAt(0, 0); }), Loader::kWrongMode);
    EXPECT_EQ(loader.WriteMemory(image), Loader::kWrongMode);
}

TEST_F(SerialBootloaderTest, AnImageIsItsUsedPagesAboveTheBootloader) {
    ConnectForPages();
    EXPECT_EQ(With({}, [&] { return loader.WriteImage(image); }), 1);
    memory[0x1FFF] = memory[0x2000] = memory[0xFFFF] = 0;
    const Bytes first = Bytes{1, 0x00, 0x20} + image.subspan(0x2000, 1024);
    const Bytes last = Bytes{1, 0x00, 0xFC} + image.last(1024);
    EXPECT_EQ(With({{first, kAck}, {last, kAck}}, [&] { return loader.WriteImage(image); }), 1);
    EXPECT_EQ(With({{first, {0}}}, [&] { return loader.WriteImage(image); }), Loader::kFailed);
}

TEST_F(SerialBootloaderTest, PacketsSwitchBetweenBytesAndBlocksOnlyWhenTheyMust) {
    ConnectForPackets();
    const auto write_byte = [&] { return loader.WriteByteAt(0x1234, 0xAB); };
    EXPECT_EQ(With({{kSelectBytes, kRefused}}, write_byte), 0);
    EXPECT_EQ(With({{kSelectBytes, kDone}, {{0xC3, 0x34, 0x12, 0xAB, 0xB4}, kDone}}, write_byte), 1);

    const Bytes read = {0xA2, 0x01, 0x00, 0xA3};
    uint8_t value = 0;
    EXPECT_EQ(With({{read, {0x21, 0x77, 0x98}}}, [&] { return loader.ReadByteAt(1, value); }), 1);
    EXPECT_EQ(value, 0x77);
    EXPECT_EQ(With({{read, kDone}}, [&] { return loader.ReadByteAt(1, value); }), Loader::kFailed);
    Bytes block;
    EXPECT_EQ(With({{kSelectBlocks, kDone}, {read, {0x62, 1, 2, 0x65}}},
                   [&] { return loader.ReadBlockAt(1, block); }),
              3);
    EXPECT_EQ(block, (Bytes{1, 2}));

    memory[0x0005] = memory[0xFFFF] = 0;
    const Bytes first = Bytes{0xCA, 0x00, 0x00} + image.first(8) + Bytes{0xC3};
    const Bytes last = Bytes{0xCA, 0xF8, 0xFF} + image.last(8) + Bytes{0xBA};
    EXPECT_EQ(With({{first, kDone}, {last, kDone}}, [&] { return loader.WriteMemory(image); }), 1);
    EXPECT_EQ(With({{first, {0x40, 0x40}}}, [&] { return loader.WriteMemory(image); }), 2);
    EXPECT_EQ(With({{kSelectBytes, kDone}, {{0xC3, 0x05, 0x00, 0x00, 0xC8}, kDone}},
                   [&] { return loader.WriteBytes256(image.first<256>()); }),
              1);
    EXPECT_EQ(With({}, [&] { return loader.WritePage(page); }), Loader::kWrongMode);
}

TEST_F(SerialBootloaderTest, RefusesBadPacketsAndStaysInStep) {
    ConnectForPackets();
    EXPECT_EQ(With({}, [&] { return loader.Transact(8); }), Loader::kFailed);
    EXPECT_EQ(With({}, [&] { return loader.Transact(1, Bytes(31)); }), Loader::kFailed);

    const auto answered = [&](const Bytes& answer) {
        return With({{{0x60, 0x60}, answer}}, [&] { return loader.Transact(3); });
    };
    EXPECT_EQ(answered({0x21, 0x01, 0x23}), Loader::kFailed);
    EXPECT_EQ(answered(Bytes{0x3F} + Bytes(31) + Bytes{0x3F}), Loader::kFailed);
    EXPECT_EQ(answered(Bytes{0x3E} + Bytes(30) + Bytes{0x3E}), 1);

    Bytes data;
    EXPECT_EQ(loader.ReceivePacket(data), 0);
    line.Device().WriteAll(Bytes{0x01, 0x09, 0x0A});
    EXPECT_TRUE(Eventually([&] { return loader.ReceivePacket(data) == 1; }));
    EXPECT_EQ(data, Bytes{9});

    clock.SetPatience(20ms);
    EXPECT_EQ(answered({0x22, 0x01}), Loader::kFailed);
}

}  // namespace
}  // namespace vyrdax::test
