// A device that another process has open, over each direct link.
#include <thread>

#include "sim/environment.h"
#include "sim/topics/traffic.h"
#include "tests/api/api_fixture.h"
#include "tests/support/network_namespace.h"
#include "tests/support/other_process.h"
#include "transports/usb/d2xx_interface.h"
#include "transports/usb/d3xx_interface.h"

namespace vyrdax::test {
namespace {

// Lets a second process open a simulated device and keep it, then checks from this process that
// the device counts one client and refuses another open. Once the holder is killed, the count must
// be back at 0 and the same open must succeed. TryOpen turns a refused open into handle 0, which
// both processes test for.
DaxHandle TryOpen(DaxDevice record) {
    DaxHandle handle = 0;
    return vyrdaxOpenDevice(&record, &handle, nullptr, 0, 0, nullptr) == 1 ? handle : 0;
}

// Opens the first device that appears.
std::thread StartHolder() {
    // Retries because it starts before the simulation has a device. The handle is never closed, so
    // the device stays held until the process dies.
    return std::thread([] {
        StartLibrary();
        std::ignore = Eventually([] {
            const auto found = FindDevices();
            return !found.empty() && TryOpen(found.front()) != 0;
        });
    });
}

using HeldDevice = testing::TestWithParam<const char*>;

TEST_P(HeldDevice, IsInUseUntilItsHolderIsKilled) {
    const sim::LinkKind& link = sim::LinkKindNamed(GetParam());
    if (link.needs_private_network && !IsolateNetwork()) return;
    // The fork comes before the simulation has threads, so all that the holder needs is set up ahead.
    sim::PrepareEnvironment();
    sim::SetOption("UseDeviceServer", "0");
    for (const char* library : {d2xx::kLibraryName, d3xx::kLibraryName}) sim::LoadStandIn(library);
    OtherProcess holder(StartHolder);

    const FastClock clock;
    Simulation simulation(std::initializer_list<const char*>{});
    const SettlingClock settling(simulation);
    simulation.Add({.model = std::string(link.usual_model), .link = GetParam()});
    // Traffic shows that the holder has opened device 0. The second device is added only then, so
    // the holder, which takes the first it finds, cannot pick the wrong one.
    ASSERT_TRUE(Eventually([&] { return simulation->Get<sim::Traffic>()->IsOn(); }));
    simulation.Add({.model = std::string(link.usual_model), .link = GetParam()});

    ASSERT_TRUE(StartLibrary());
    EXPECT_EQ(simulation.Record(0).clientCount, 1u);
    // The count belongs to one device, not to the link.
    EXPECT_EQ(simulation.Record(1).clientCount, 0u);
    EXPECT_EQ(TryOpen(simulation.Record(0)), 0u);

    holder.Kill();
    EXPECT_EQ(simulation.Record(0).clientCount, 0u);
    EXPECT_NE(TryOpen(simulation.Record(0)), 0u);
    StopLibrary();
}

INSTANTIATE_TEST_SUITE_P(Links, HeldDevice, testing::Values("com", "d2xx", "d3xx", "tcp", "ethernet"),
                         [](const auto& row) { return row.param; });

}  // namespace
}  // namespace vyrdax::test
