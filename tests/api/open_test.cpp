// Finding, opening and closing devices through the C interface.
#include <future>
#include <string_view>
#include <thread>
#include <tuple>

#include "api/adapter/adapter.h"
#include "api/handle_registry.h"
#include "catalogue/device_records.h"
#include "platform/ipc/shared_memory_block.h"
#include "sim/topics/identity.h"
#include "sim/topics/traffic.h"
#include "tests/api/api_fixture.h"

namespace vyrdax::test {
namespace {

class Opening : public ApiTest {
protected:
    // Whether the device has traffic on once all that the host has sent so far has reached it.
    bool TrafficIsOn() {
        const auto asked = [&] {
            return simulation->Get<sim::Application>()->Count(Command::HardwareVersion);
        };
        const size_t before = asked();
        const DaxRawCommand marker{static_cast<uint8_t>(Command::HardwareVersion)};
        EXPECT_TRUE(vyrdaxSendRawCmds(handle, &marker) && Eventually([&] { return asked() > before; }));
        return simulation->Get<sim::Traffic>()->IsOn();
    }

    Bytes LastData(Command command) { return simulation->Get<sim::Application>()->LastData(command); }

    DaxDevice record = simulation.Record();
    const DaxDeviceShort short_record = ShortenRecord(record);
    DaxHandle handle = 0;
};

TEST_F(Opening, ASearchHonoursCapacityAndTypes) {
    simulation.Add({.model = "Talmo2"});
    simulation.Add({.model = "Talmo2"});
    const uint32_t talmo3 = VYRDAX_DEVICE_TALMO3;

    for (const auto& [capacity, expected] : {std::pair{INT32_MAX, 3}, {2, 2}, {0, 0}, {-5, 0}}) {
        std::vector<DaxDeviceShort> found(4);
        int32_t count = capacity;
        EXPECT_EQ(vyrdaxFindDaxDevices(0, found.data(), &count), 1);
        EXPECT_EQ(count, expected);
        EXPECT_EQ(std::ranges::count(found, 1u, &DaxDeviceShort::clientLimit), expected);
    }

    DaxDevice found[DAX_MAX_DEVICES];
    int32_t count = DAX_MAX_DEVICES;
    EXPECT_EQ(vyrdaxFindDaxDevicesEx(VYRDAX_DEVICE_TALMO2, found, &count, nullptr), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(vyrdaxFindDevices(found, &count, &talmo3, 1, nullptr), 1);
    EXPECT_EQ(std::pair(count, found[0].serialNumber), std::pair(1, record.serialNumber));

    uint32_t ports[DAX_MAX_DEVICES];
    uint32_t serials[DAX_MAX_DEVICES];
    for (const auto& [first_only, expected] : {std::pair{0, 3}, {1, 1}}) {
        EXPECT_EQ(vyrdaxFindAllCOMDevices(0, 0, first_only, 0, 0, ports, serials, &count), 1);
        EXPECT_EQ(count, expected);
    }
}

// The five finds, each into arrays of its own or with a null array, from a capacity of 5.
using Find = int (*)(bool null_array, int32_t* count);
const std::pair<const char*, Find> kFinds[] = {
    {"FindDevices",
     [](bool null_array, int32_t* count) {
         static DaxDevice records[DAX_MAX_DEVICES];
         return vyrdaxFindDevices(null_array ? nullptr : records, count, nullptr, 0, nullptr);
     }},
    {"FindDaxDevicesNewStyle",
     [](bool null_array, int32_t* count) {
         static DaxDeviceShort records[DAX_MAX_DEVICES];
         return vyrdaxFindDaxDevicesNewStyle(nullptr, 0, null_array ? nullptr : records, count);
     }},
    {"FindDaxDevices",
     [](bool null_array, int32_t* count) {
         static DaxDeviceShort records[DAX_MAX_DEVICES];
         return vyrdaxFindDaxDevices(0, null_array ? nullptr : records, count);
     }},
    {"FindDaxDevicesEx",
     [](bool null_array, int32_t* count) {
         static DaxDevice records[DAX_MAX_DEVICES];
         return vyrdaxFindDaxDevicesEx(0, null_array ? nullptr : records, count, nullptr);
     }},
    {"FindAllCOMDevices",
     [](bool null_array, int32_t* count) {
         static uint32_t ports[DAX_MAX_DEVICES];
         static uint32_t serials[DAX_MAX_DEVICES];
         return vyrdaxFindAllCOMDevices(0, 0, 0, 0, 0, null_array ? nullptr : ports, serials, count);
     }},
};

// Except where the capacity is 0 or below: a null array is then an empty one, and the search succeeds.
// FindAllCOMDevices has no capacity, only arrays of a fixed size.
TEST_F(Opening, AFindWithANullArrayFailsAndSaysItFoundNothing) {
    for (const auto& [name, find] : kFinds) {
        const bool has_capacity = std::string_view(name) != "FindAllCOMDevices";
        for (const int32_t capacity : {5, 0, -3}) {
            int32_t count = capacity;
            EXPECT_EQ(find(/*null_array=*/true, &count), has_capacity && capacity <= 0 ? 1 : 0)
                << name << " " << capacity;
            EXPECT_EQ(count, 0) << name;
        }
    }
}

// Counts the waits for the finders' shared block that the finding threads begin.
class BlockWaits : public FastClock {
public:
    using FastClock::FastClock;

    Duration Limit(Duration timeout) override {
        if (finding && timeout == 10s) ++begun;
        return FastClock::Limit(timeout);
    }

    static thread_local bool finding;
    std::atomic<int> begun = 0;
};

thread_local bool BlockWaits::finding = false;

// A process stopped while it holds the old finder/flasher block and its mutex holds up no find: a find looks
// only at the holds, which no block orders.
TEST_F(Opening, FindsBesideAStuckSharedBlockFindAtOnce) {
    BlockWaits waits;
    std::promise<void> held;
    std::promise<void> release;
    std::jthread holder([&] {
        SharedMemoryBlock block;
        ASSERT_TRUE(block.Create("flasherFinderSharedMem.vyr", 8) && block.Lock(kForever));
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();

    std::vector<std::future<std::tuple<int, int32_t, int>>> finds;
    for (const auto& [name, find] : kFinds) {
        finds.push_back(std::async(std::launch::async, [&waits, find] {
            BlockWaits::finding = true;
            int32_t count = 5;
            const int result = find(/*null_array=*/false, &count);
            return std::tuple(result, count, waits.begun.load());
        }));
    }
    for (size_t i = 0; i < finds.size(); ++i) {
        // The result, the count and how many waits had begun when the find ended.
        EXPECT_EQ(finds[i].get(), std::tuple(1, 1, 0)) << kFinds[i].first;
    }
    release.set_value();
}

TEST_F(Opening, EveryWayInReachesTheDeviceAndFreesTheVariablesLastObject) {
    const uint32_t channel = DAX_NETWORK_HS_CAN;
    const std::function<int()> ways[] = {
        [&] { return vyrdaxOpenDevice(&record, &handle, nullptr, 0, 0, nullptr); },
        [&] { return vyrdaxOpenDaxDeviceEx(&record, &handle, nullptr, 0, 0, nullptr); },
        [&] { return vyrdaxOpenDaxDevice(&short_record, &handle, nullptr, 0, 0); },
        [&] { return vyrdaxOpenDaxDeviceByChannels(&short_record, &handle, &channel, 1, 0, 0); },
        [&] { return vyrdaxOpenDaxDeviceBySerialNumber(record.serialNumber, &handle, nullptr, 0, 0); },
        [&] { return vyrdaxOpenPort(record.portHandle, 0, 1, nullptr, nullptr, &handle); },
    };
    for (const auto& open : ways) {
        SCOPED_TRACE(&open - ways);
        const DaxHandle previous = handle;
        ASSERT_EQ(open(), 1);
        EXPECT_EQ(vyrdaxValidateHObject(previous), 0);

        uint32_t serial = 0;
        EXPECT_EQ(vyrdaxGetSerialNumber(handle, &serial), 1);
        EXPECT_EQ(serial, record.serialNumber);
        EXPECT_TRUE(TrafficIsOn());
    }
}

TEST_F(Opening, CompletesTheRecordAndPassesTimeoutsAndPortOptionOn) {
    const Bytes timeouts(DAX_MAX_NETWORKS, 7);
    ASSERT_EQ(vyrdaxOpenDaxDeviceEx(&record, &handle, timeouts.data(), 0, 0, nullptr), 1);
    const auto addresses = simulation->Get<sim::Identity>()->mac_addresses;
    const auto main = std::ranges::find(addresses, DAX_NETWORK_ETHERNET, &NetworkMacAddress::network_id);
    EXPECT_THAT(record.macAddress, testing::ElementsAreArray(main->address));
    EXPECT_EQ(record.firmwareMajor, 0u);
    EXPECT_TRUE(Eventually([&] { return LastData(Command::NetworkTimeouts) == timeouts; }));

    ASSERT_EQ(vyrdaxOpenDevice(&record, &handle, nullptr, 0, 0, nullptr), 1);
    EXPECT_NE(record.firmwareMajor, 0u);

    ASSERT_EQ(vyrdaxOpenPortEx(record.portHandle, 0, 1, 0x0403, 0x0201, 0, nullptr, &handle), 1);
    EXPECT_EQ(LastData(Command::StatusBlock), Bytes({1, 2, 3, 4}));
}

TEST_F(Opening, OptionsLeaveTrafficOff) {
    for (const uint32_t options : {1, 4, 5}) {
        handle = Open(0, options);
        EXPECT_FALSE(TrafficIsOn()) << options;
        EXPECT_EQ(vyrdaxEnableNetworkCom(handle, 1), 1);
        EXPECT_TRUE(TrafficIsOn());
        vyrdaxClosePort(handle, nullptr);
    }
}

TEST_F(Opening, AFailureFreesTheOldObjectUnlessTheSerialNumberIsUnknown) {
    DaxDevice absent = record;
    absent.serialNumber += 1;
    const struct {
        std::function<int()> open;
        bool frees;
    } failures[] = {
        {[&] { return vyrdaxOpenDevice(nullptr, &handle, nullptr, 0, 0, nullptr); }, true},
        {[&] { return vyrdaxOpenDaxDeviceByChannels(&short_record, &handle, nullptr, 1, 0, 0); }, true},
        {[&] { return vyrdaxOpenDevice(&absent, &handle, nullptr, 0, 0, nullptr); }, true},
        {[&] { return vyrdaxOpenPort(record.portHandle + 1, 0, 1, nullptr, nullptr, &handle); }, true},
        {[&] { return vyrdaxOpenPort(record.portHandle, 0, 3, nullptr, nullptr, &handle); }, true},
        {[&] { return vyrdaxOpenDaxDeviceBySerialNumber(0, &handle, nullptr, 0, 0); }, false},
        {[&] { return vyrdaxOpenDaxDeviceBySerialNumber(absent.serialNumber, &handle, nullptr, 0, 0); },
         false},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(&failure - failures);
        if (handle == 0) handle = Open();
        const DaxHandle old = handle;
        EXPECT_EQ(failure.open(), 0);
        EXPECT_EQ(handle, failure.frees ? 0 : old);
        EXPECT_EQ(vyrdaxValidateHObject(old), !failure.frees);
    }
}

TEST_F(Opening, AServiceThatAnswersWithAnotherDevicesStreamLeavesThatDeviceAlone) {
    // Once it has given out a stream, this service answers every open with that one.
    auto first_stream = std::make_shared<std::optional<std::string>>();
    simulation.Service().Tamper([first_stream](std::string_view command, std::optional<std::string>& reply) {
        if (command != "open" || !reply) return;
        *first_stream ? reply = **first_stream : *first_stream = reply;
    });
    ASSERT_EQ(vyrdaxOpenDevice(&record, &handle, nullptr, 0, 0, nullptr), 1);
    ASSERT_EQ(vyrdaxClosePort(handle, nullptr), 1);
    ASSERT_TRUE(Eventually([&] { return simulation->LinkCount() == 0; }));

    simulation.Add({.model = "Talmo3"});
    simulation.Add({.model = "Mendo2"});
    const auto asked = [&](Command command) { return simulation->Get<sim::Application>()->Count(command); };
    const Bytes timeouts(DAX_MAX_NETWORKS, 7);
    for (const size_t other : {1, 2}) {
        SCOPED_TRACE(other);
        DaxDevice named = simulation.Record(other);
        const size_t status_reads = asked(Command::StatusBlock);
        EXPECT_EQ(vyrdaxOpenDevice(&named, &handle, timeouts.data(), 0, 0, nullptr), 0);
        EXPECT_EQ(handle, 0U);
        EXPECT_TRUE(Eventually([&] { return simulation->LinkCount() == 0; }));
        EXPECT_EQ(asked(Command::StatusBlock), status_reads);
        EXPECT_EQ(asked(Command::NetworkTimeouts), 0U);
    }
}

TEST_F(Opening, AFailedConnectIsTriedOnceMore) {
    std::atomic<int> refusals = 0;
    sim::Application::Handler answer;
    answer = simulation->Get<sim::Application>()->On(Command::Challenge, [&](const sim::Request& request) {
        refusals-- > 0 ? request.Reply(Bytes(8)) : answer(request);
    });
    const auto open_after = [&](int count) {
        refusals = count;
        return vyrdaxOpenDaxDevice(&short_record, &handle, nullptr, 0, 0);
    };
    EXPECT_EQ(open_after(1), 1);
    EXPECT_EQ(open_after(2), 0);
}

TEST_F(Opening, SomeTypesAreRefusedBeforeTheDeviceIsTouched) {
    CDaxBaseOvercvyrDravik adapter(std::make_unique<cvyrDravik>());
    for (const uint32_t type : {11, 12, 43}) {
        record.deviceType = type;
        EXPECT_FALSE(adapter.OpenDevice(record, {}));
    }
    EXPECT_THAT(*adapter.GetErrorMessages(), testing::IsEmpty());

    record.deviceType = VYRDAX_DEVICE_ZEB_WBMS;
    EXPECT_FALSE(adapter.OpenDaxDeviceByChannels(record, {}, 0));
    EXPECT_EQ(adapter.GetLastAPIError(), Error::ChannelLockingNotSupported);
    EXPECT_THAT(*adapter.GetErrorMessages(), testing::ElementsAre(Error::ChannelLockingNotSupported));
}

TEST_F(Opening, ACloseDropsQueuedErrorsAndKeepsTheHandle) {
    handle = Open();
    const DaxMessage frame{};
    ASSERT_EQ(vyrdaxTxMessages(handle, &frame, 9999, 1), 0);

    for (int round = 0; round < 2; ++round) {
        int32_t errors = -1;
        EXPECT_EQ(vyrdaxClosePort(handle, &errors), 1);
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(vyrdaxValidateHObject(handle), 1);
    }
    EXPECT_TRUE(Eventually([&] { return simulation->LinkCount() == 0; }));
}

TEST_F(Opening, AFreeClosesFirstSoThatAWaiterReturnsAndTheDeviceIsLetGo) {
    clock.SetPatience(60s);  // longer than the test waits for the waiter
    handle = Open();
    auto waiter = std::async(std::launch::async, vyrdaxWaitForRxMessagesWithTimeOut, handle, 0xFFFFFFFF);
    // The registry, this lookup and the waiter's own.
    ASSERT_TRUE(Eventually([&] { return FindDaxObject(handle).use_count() == 3; }));

    vyrdaxFreeObject(handle);
    ASSERT_TRUE(Eventually([&] { return waiter.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(waiter.get(), -1);
    EXPECT_EQ(vyrdaxValidateHObject(handle), 0);
    EXPECT_TRUE(Eventually([&] { return simulation->LinkCount() == 0; }));
    EXPECT_NE(Open(), 0u);
}

}  // namespace
}  // namespace vyrdax::test
