#include "platform/os/tty.h"

#include "platform/os/com_ports.h"
#include "tests/support/pty_peer.h"
#include "tests/support/test_paths.h"

namespace vyrdax::os {
namespace {

TEST(ComPorts, EachNumberHasOneTerminalAndThatTerminalTheNumber) {
    for (uint32_t port = 1; port <= 254; ++port) {
        EXPECT_EQ(ComPortOfTty(std::filesystem::path(ComPortPath(port).value()).filename().string()), port);
    }
    EXPECT_EQ(ComPortPath(144), test::Root() / "dev/ttyACM0");
    for (const uint32_t port : {0u, 255u, UINT32_MAX}) EXPECT_EQ(ComPortPath(port), std::nullopt);
    for (const char* name : {"ttyACM111", "ttyUSB", "ttyS-1", "ttyS1x", "tty0"})
        EXPECT_EQ(ComPortOfTty(name), 0u);
}

TEST(Tty, IsOpenedByOneAtATimeAndOnlyWhenItIsATerminal) {
    const test::PtyPeer peer(*ComPortPath(1));
    auto tty = OpenComPort(1);
    ASSERT_TRUE(tty);
    EXPECT_FALSE(OpenComPort(1));
    tty.reset();
    EXPECT_TRUE(OpenComPort(1));

    EXPECT_FALSE(OpenComPort(2));
    test::WriteFile(*ComPortPath(2), "a file");
    EXPECT_FALSE(OpenComPort(2));
}

// A pseudo-terminal keeps no character size or parity of ours.
TEST(Tty, TakesAnyBaudRateAndRefusesSettingsThatALineCannotHave) {
    const test::PtyPeer peer(*ComPortPath(1));
    const auto tty = OpenComPort(1);
    const LineSettings settings = {
        .baud_rate = 10'400, .stop_bits = StopBits::Two, .hardware_handshake = true};
    EXPECT_TRUE(tty->SetLineSettings(settings));
    for (const LineSettings bad : {LineSettings{.baud_rate = 0},
                                   {.data_bits = 4},
                                   {.data_bits = 9},
                                   {.parity = Parity{5}},
                                   {.stop_bits = StopBits::OneAndAHalf}}) {
        EXPECT_FALSE(tty->SetLineSettings(bad));
    }
    EXPECT_EQ(tty->GetLineSettings(), settings);
    EXPECT_TRUE(tty->SetDtr(true) && tty->SetRts(false));
}

}  // namespace
}  // namespace vyrdax::os
