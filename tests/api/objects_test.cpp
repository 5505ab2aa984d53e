// The registry and the exports' own conversions, seen from a device object that the test controls.
#include <future>
#include <stdexcept>

#include "api/handle_registry.h"
#include "api/objects/has_dll_firmware_info.h"
#include "tests/api/api_fixture.h"

namespace vyrdax::test {
namespace {

using namespace std::string_literals;
using testing::_;
using testing::Return;

struct MockFactory : IDaxBaseFactory {
    MOCK_METHOD(std::optional<size_t>, Find, (const TypeSet&, std::span<DaxDevice>, const DaxNodeOptions*));
    MOCK_METHOD(std::optional<size_t>, FindEx, (const TypeSet&, std::span<DaxDevice>));
    MOCK_METHOD(std::optional<size_t>, FindShort, (const TypeSet&, std::span<DaxDeviceShort>));
    MOCK_METHOD(std::unique_ptr<IDaxBase>, Create, (const DaxDevice*));
};

struct FakeObject : HasDLLFirmwareInfo {
    ~FakeObject() override { on_delete(); }
    DeviceType GetDeviceTypeCode() const override { return {}; }
    IDaxBaseFactory* GetFactory() override { return &factory; }
    bool ScriptStop() override { return on_stop(); }
    std::optional<std::string> GetPCBSerialNumber() override { return "PCB7"; }
    std::optional<ChipVersionBytes> GetAllChipVersions() override { return chips; }
    std::vector<ChipVersionEntry> GetComponentVersions(bool) override { return components; }
    std::optional<size_t> GetConfiguration(MutableByteView block) override { return block.size(); }

    std::function<void()> on_delete = [] {};
    std::function<bool()> on_stop;
    std::optional<ChipVersionBytes> chips;
    std::vector<ChipVersionEntry> components;
    testing::StrictMock<MockFactory> factory;
};

class Objects : public ApiTest {
protected:
    int FindOne() {
        int32_t count = 1;
        return vyrdaxFindDevices(&record, &count, nullptr, 0, nullptr);
    }

    FakeObject* object = new FakeObject;
    const DaxHandle handle = RegisterDaxObject(std::unique_ptr<IDaxBase>(object));
    DaxDevice record{};
};

TEST_F(Objects, OneThatIsFreedInUseLivesUntilTheCallReturns) {
    std::promise<void> entered;
    std::promise<void> leave;
    std::atomic<bool> deleted = false;
    object->on_delete = [&] { deleted = true; };
    object->on_stop = [&] {
        entered.set_value();
        leave.get_future().wait();
        return true;
    };
    auto call = std::async(std::launch::async, vyrdaxScriptStop, handle);
    entered.get_future().wait();

    vyrdaxFreeObject(handle);
    EXPECT_EQ(vyrdaxValidateHObject(handle), 0);
    EXPECT_FALSE(deleted);
    leave.set_value();
    EXPECT_EQ(call.get(), 1);
    EXPECT_TRUE(deleted);
}

TEST_F(Objects, AnExceptionBecomesTheFailureValue) {
    object->on_stop = []() -> bool { throw "Not Implemented"; };
    EXPECT_EQ(vyrdaxScriptStop(handle), 0);
}

TEST_F(Objects, TheStopDeletesThemOldestFirstWithTheRegistryUnlocked) {
    auto second = std::make_unique<FakeObject>();
    std::string order;
    object->on_delete = [&] { order += vyrdaxValidateHObject(handle) ? "?" : "1"; };
    second->on_delete = [&] { order += "2"; };
    RegisterDaxObject(std::move(second));
    StopLibrary();
    EXPECT_EQ(order, "12");
}

TEST_F(Objects, TheContextSteersEachSearchToItsFactory) {
    ASSERT_EQ(vyrdaxSetContext(handle), 1);
    EXPECT_EQ(vyrdaxSetContext(handle + 1), 0);
    const DaxNodeOptions node{1};
    const DaxNodeOptions* no_node = nullptr;
    const uint32_t types[] = {11, 12, 11};
    DaxDeviceShort short_record{};
    int32_t count = 1;

    EXPECT_CALL(object->factory, FindShort(TypeSet{DeviceType{1}, DeviceType{4}, DeviceType{0x80000000}}, _))
        .WillOnce(Return(1));
    EXPECT_EQ(vyrdaxFindDaxDevices(0x80000005, &short_record, &count), 1);
    EXPECT_CALL(object->factory, FindEx(TypeSet{DeviceType{11}, DeviceType{12}}, _)).WillOnce(Return(1));
    EXPECT_EQ(vyrdaxFindDevices(&record, &count, types, 3, nullptr), 1);
    EXPECT_CALL(object->factory, Find(TypeSet{}, _, nullptr)).WillOnce(Return(1));
    EXPECT_EQ(vyrdaxFindDevices(&record, &count, nullptr, 3, &no_node), 1);
    EXPECT_CALL(object->factory, Find(TypeSet{}, _, &node)).WillOnce(Return(std::nullopt));
    EXPECT_EQ(vyrdaxFindDaxDevicesEx(0, &record, &count, &node), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(Objects, AFreedContextStaysStaleUntilItIsSetAgain) {
    ASSERT_EQ(FindOne(), 1);
    vyrdaxSetContext(handle);
    vyrdaxFreeObject(handle);
    RegisterDaxObject(std::make_unique<FakeObject>());  // very likely at the same address

    DaxHandle opened = 0;
    EXPECT_EQ(FindOne(), 0);
    EXPECT_EQ(vyrdaxOpenDevice(&record, &opened, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(vyrdaxSetContext(0), 1);
    EXPECT_EQ(FindOne(), 1);
}

TEST_F(Objects, ChipVersionsAreCopiedBySizeAndAreZeroAfterAFailure) {
    Bytes versions(9, 9);
    EXPECT_EQ(vyrdaxGetAllChipVersions(handle, versions.data(), 3), 0);
    EXPECT_EQ(versions, Bytes({0, 0, 0, 9, 9, 9, 9, 9, 9}));
    object->chips = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(vyrdaxGetAllChipVersions(handle, versions.data(), -1), 1);
    EXPECT_EQ(versions, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Objects, ComponentsAreAllCountedButCopiedOnlyAsFarAsTheyFit) {
    DaxComponentVersion versions[2] = {};
    uint64_t count = 1;
    object->components = {{.valid = 1, .chip_id = 7, .version = 0x102}, {.chip_id = 8}, {.chip_id = 9}};
    EXPECT_EQ(vyrdaxGetComponentVersions(handle, versions, &count, 0), 1);
    EXPECT_EQ(std::tuple(count, versions[0].chipId, versions[0].version, versions[1].chipId),
              std::tuple(3u, 7u, 0x102u, 0u));

    object->components.clear();
    EXPECT_EQ(vyrdaxGetComponentVersions(handle, versions, &count, 0), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(Objects, ABoardSerialThatDoesNotFitReportsTheSizeItNeeds) {
    std::string text(7, '.');
    uint64_t size = 4;
    EXPECT_EQ(vyrdaxGetPCBSerialNumber(handle, text.data(), &size), 0);
    EXPECT_EQ(size, 5u);
    size = 6;
    EXPECT_EQ(vyrdaxGetPCBSerialNumber(handle, text.data(), &size), 1);
    EXPECT_EQ(std::pair(text, size), std::pair("PCB7\0\0."s, uint64_t{6}));
}

TEST_F(Objects, AConfigurationBufferHoldsAtLeastTheMinimum) {
    Bytes block(DAX_MAX_CONFIGURATION_SIZE);
    for (auto [length, capacity] : {std::pair{-1, 1024}, {0, 1024}, {2400, 2400}}) {
        EXPECT_EQ(vyrdaxGetConfiguration(handle, block.data(), &length), 1);
        EXPECT_EQ(length, capacity);
    }
}

}  // namespace
}  // namespace vyrdax::test
