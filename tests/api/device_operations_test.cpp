// The device operations through the C interface, against a simulated device that keeps what it is told.
#include <cstring>
#include <functional>

#include "api/handle_registry.h"
#include "driver/built_in_script.h"
#include "sim/application.h"
#include "sim/topics/hardware.h"
#include "sim/topics/identity.h"
#include "sim/topics/script_engine.h"
#include "tests/api/api_fixture.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;

class DeviceOperations : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        handle = Open();
    }

    sim::Device::Locked<sim::Hardware> Hardware() { return simulation->Get<sim::Hardware>(); }
    sim::Device::Locked<sim::ScriptEngine> Scripts() { return simulation->Get<sim::ScriptEngine>(); }

    void Refuse(ExtendedCommand command) {
        simulation->Get<sim::Application>()->On(
            command, [](const sim::Request& request) { request.Judge(CommandStatus::Failed); });
    }

    DaxHandle handle = 0;
};

TEST_F(DeviceOperations, AScriptIsLoadedStartedWatchedAndCleared) {
    std::vector<uint8_t> script(10'000);
    for (size_t i = 0; i < script.size(); ++i) script[i] = static_cast<uint8_t>(i);
    int32_t running = 7;

    EXPECT_EQ(vyrdaxScriptStart(handle, 1), 0);  // nothing is loaded there
    ASSERT_EQ(vyrdaxScriptLoad(handle, script.data(), static_cast<uint32_t>(script.size()), 1), 1);
    EXPECT_EQ(Scripts()->scripts.at(1), Bytes(script.begin(), script.end()));
    EXPECT_EQ(vyrdaxScriptStart(handle, 1), 1);
    EXPECT_EQ(vyrdaxScriptGetScriptStatus(handle, &running), 1);
    EXPECT_EQ(running, 1);

    uint32_t words[80] = {};
    uint32_t count = 0;
    EXPECT_EQ(vyrdaxScriptGetScriptStatusEx(handle, words, 80, &count), 1);
    EXPECT_EQ(count, 66u);
    EXPECT_EQ(vyrdaxScriptGetScriptStatusEx(handle, words, 2, &count), 1);
    EXPECT_EQ(count, 2u);

    EXPECT_EQ(vyrdaxScriptStartFBlock(handle, 3), 1);
    int32_t status = 0;
    EXPECT_EQ(vyrdaxScriptGetFBlockStatus(handle, 3, &status), 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(vyrdaxScriptStopFBlock(handle, 3), 1);
    EXPECT_EQ(vyrdaxScriptGetFBlockStatus(handle, 3, &status), 1);
    EXPECT_EQ(status, 0);

    EXPECT_EQ(vyrdaxScriptWriteAppSignal(handle, 4, 2.5), 1);
    double value = 0;
    EXPECT_EQ(vyrdaxScriptReadAppSignal(handle, 4, &value), 1);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(vyrdaxScriptReadAppSignal(handle, 5, &value), 0);

    EXPECT_EQ(vyrdaxScriptStop(handle), 1);
    EXPECT_EQ(vyrdaxScriptGetScriptStatus(handle, &running), 1);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(vyrdaxScriptClear(handle, 1), 1);
    EXPECT_TRUE(Scripts()->scripts.empty());
}

TEST_F(DeviceOperations, AScriptLocationThatTheModelLacksIsRefusedWithoutAsking) {
    EXPECT_EQ(vyrdaxScriptStart(handle, 6), 0);
    EXPECT_EQ(LastError(handle), Error::InvalidScriptLocation);
    EXPECT_EQ(simulation->Get<sim::Application>()->Count(ExtendedCommand::ScriptStart), 0u);
}

TEST_F(DeviceOperations, TheBuiltInScriptNeedsABuildThatCarriesOne) {
#ifdef VYRDAX_BUILTIN_SCRIPT_BYTES
    EXPECT_EQ(vyrdaxRovlScriptLoad(handle, 1), 1);
    EXPECT_EQ(Scripts()->scripts.at(1).size(), 2048u);
#else
    EXPECT_EQ(vyrdaxRovlScriptLoad(handle, 1), 0);
    EXPECT_TRUE(Scripts()->scripts.empty());
#endif
}

TEST_F(DeviceOperations, ReceiveFiltersAndTheUsbFilterReachTheScript) {
    DaxMessage filter{};
    DaxMessage mask{};
    filter.networkIdLow = DAX_NETWORK_HS_CAN;
    filter.arbitrationId = 0x7E0;
    mask.arbitrationId = 0x7FF;
    EXPECT_EQ(vyrdaxScriptWriteRxMessage(handle, 2, &filter, &mask), 1);
    ASSERT_TRUE(Scripts()->rx_filters.contains(2));
    EXPECT_EQ(ByteReader(Scripts()->rx_filters.at(2)).Skip(8).U32Le(), 0x7E0u);
    EXPECT_EQ(vyrdaxScriptClearRxMessage(handle, 2, DAX_NETWORK_HS_CAN), 1);
    EXPECT_EQ(vyrdaxScriptClearRxMessage(handle, 2, DAX_NETWORK_HS_CAN), 0);

    EXPECT_EQ(vyrdaxEnableBriskletUsbFilter(handle, 1), 1);
    EXPECT_TRUE(Scripts()->usb_filter);
}

TEST_F(DeviceOperations, Iso15765DefinitionsReadBackAndTheTxScriptSaysWhetherThisCallSwitchedIt) {
    EXPECT_EQ(vyrdaxISO15765_EnableNetworks(handle, 0x3), 1);
    EXPECT_EQ(Scripts()->iso_networks, 0x3u);
    EXPECT_EQ(vyrdaxDownloadISO15765_2_TXScript(handle), 1);
    EXPECT_EQ(vyrdaxDownloadISO15765_2_TXScript(handle), 0);  // on already

    const DaxIso15765RxMessage definition{.networkId = DAX_NETWORK_HS_CAN,
                                          .id = 0x7E8,
                                          .idMask = 0x7FF,
                                          .flowControlId = 0x7E0,
                                          .blockSize = 8,
                                          .separationTime = 2};
    EXPECT_EQ(vyrdaxISO15765_ReceiveMessage(handle, 5, &definition), 1);
    DaxIso15765RxMessage read{};
    EXPECT_EQ(vyrdaxScriptReadISO15765_2_RxMessage(handle, 5, &read), 1);
    EXPECT_EQ(std::memcmp(&read, &definition, sizeof read), 0);
    EXPECT_EQ(vyrdaxClearISO15765_2_FlowCtlID(handle, 5), 1);
    EXPECT_EQ(vyrdaxScriptReadISO15765_2_RxMessage(handle, 5, &read), 0);

    DaxIso15765TxMessage message{.id = 0x7E0, .flowControlId = 0x7E8, .length = 20};
    message.networkId = 99;  // not read
    EXPECT_EQ(vyrdaxISO15765_TransmitMessage(handle, DAX_NETWORK_HS_CAN, &message, 0), 1);
    ASSERT_EQ(Scripts()->iso_transmitted.size(), 1u);
    EXPECT_EQ(Scripts()->iso_transmitted[0].size(), 16u + 20);
    EXPECT_EQ(ByteReader(Scripts()->iso_transmitted[0]).U16Le(), DAX_NETWORK_HS_CAN);

    uint32_t transmit = 9;
    uint32_t receive = 9;
    vyrdaxGetISO15765Status(handle, DAX_NETWORK_HS_CAN, 1, 0, &transmit, &receive);
    EXPECT_EQ(transmit, 1u);
    EXPECT_EQ(receive, 0u);
    vyrdaxGetISO15765Status(handle, DAX_NETWORK_HS_CAN, 0, 0, &transmit, &receive);
    EXPECT_EQ(transmit, 0u);

    EXPECT_EQ(vyrdaxDisable_ISO15765_2(handle), 1);
    EXPECT_FALSE(Scripts()->iso_tx_script);
    EXPECT_EQ(vyrdaxDownloadISO15765_2_TXScript(handle), 1);
}

TEST_F(DeviceOperations, Iso15765ReceptionIsSetAndAFailureGoesToTheErrorQueue) {
    DaxMessage filter{};
    DaxMessage flow_control{};
    vyrdaxSetISO15765RxParameters(handle, DAX_NETWORK_HS_CAN, 1, &filter, &flow_control, 100, 8, 1);
    EXPECT_TRUE(Scripts()->iso_rx_parameters.contains(DAX_NETWORK_HS_CAN));
    vyrdaxSetISO15765RxParameters(handle, DAX_NETWORK_HS_CAN, 0, nullptr, nullptr, 0, 0, 0);
    EXPECT_FALSE(Scripts()->iso_rx_parameters.contains(DAX_NETWORK_HS_CAN));

    // Switched on without its filter or its flow control: nothing goes out, so the last setting stands.
    vyrdaxSetISO15765RxParameters(handle, DAX_NETWORK_HS_CAN, 1, &filter, &flow_control, 100, 8, 1);
    const Bytes set = Scripts()->iso_rx_parameters.at(DAX_NETWORK_HS_CAN);
    QueuedErrors(handle);
    const std::pair<const DaxMessage*, const DaxMessage*> incomplete[] = {
        {nullptr, &flow_control}, {&filter, nullptr}, {nullptr, nullptr}};
    for (const auto& [given_filter, given_flow_control] : incomplete) {
        vyrdaxSetISO15765RxParameters(handle, DAX_NETWORK_HS_CAN, 1, given_filter, given_flow_control, 0, 0,
                                      0);
        EXPECT_THAT(QueuedErrors(handle), ElementsAre(Error::ScriptDataNull));
        EXPECT_EQ(Scripts()->iso_rx_parameters.at(DAX_NETWORK_HS_CAN), set);
    }

    Refuse(ExtendedCommand::Iso15765RxParameters);
    vyrdaxSetISO15765RxParameters(handle, DAX_NETWORK_HS_CAN, 0, nullptr, nullptr, 0, 0, 0);
    EXPECT_THAT(QueuedErrors(handle), testing::Contains(Error::SendFailed));
}

TEST_F(DeviceOperations, TheClockKeepsWhatWasSetAndCountsYearsFrom2000) {
    const DaxClockTime time{.second = 5, .minute = 6, .hour = 7, .day = 8, .month = 9, .year = 24};
    EXPECT_EQ(vyrdaxSetRTC(handle, &time), 1);
    EXPECT_EQ(Hardware()->rtc_year, 2024);
    DaxClockTime read{};
    EXPECT_EQ(vyrdaxGetRTC(handle, &read), 1);
    EXPECT_EQ(std::memcmp(&read, &time, sizeof read), 0);

    Hardware()->has_rtc = false;
    DaxClockTime untouched{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(vyrdaxGetRTC(handle, &untouched), 0);
    EXPECT_EQ(untouched.year, 6);
}

TEST_F(DeviceOperations, SectorsReadBackAndNoMoreThanOneSectorIsHandedOut) {
    std::vector<uint8_t> written(DAX_SECTOR_SIZE);
    for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(vyrdaxWriteSDCard(handle, 42, written.data()), 1);

    std::vector<uint8_t> read(DAX_SECTOR_SIZE + 16, 0xEE);
    uint32_t length = 0;
    EXPECT_EQ(vyrdaxReadSDCard(handle, 42, read.data(), &length), 1);
    EXPECT_EQ(length, DAX_SECTOR_SIZE);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), read.begin()));

    // A device that sends more than a sector.
    simulation->Get<sim::Application>()->On(ExtendedCommand::SectorRead, [](const sim::Request& request) {
        request.Reply(Bytes(DAX_SECTOR_SIZE + 100, 0x11));
    });
    EXPECT_EQ(vyrdaxReadSDCard(handle, 42, read.data(), &length), 1);
    EXPECT_EQ(length, DAX_SECTOR_SIZE);
    EXPECT_EQ(read[DAX_SECTOR_SIZE], 0xEE);
}

TEST_F(DeviceOperations, AFailedSectorReadLeavesZerosNotTheLastSector) {
    const auto device = FindDaxObject(handle);
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> written(64, 0x5A);
    ASSERT_TRUE(device->WriteSDCardEx(2, 1, written, true));
    std::vector<uint8_t> read(64);
    ASSERT_TRUE(device->ReadSDCardEx(2, 1, read, true));
    EXPECT_EQ(read, written);

    Refuse(ExtendedCommand::SectorRead);
    EXPECT_FALSE(device->ReadSDCardEx(2, 1, read, true));
    EXPECT_EQ(read, std::vector<uint8_t>(64, 0));
}

TEST_F(DeviceOperations, ADiskIsFormattedToTheEnd) {
    DaxDiskDetails details{};
    ASSERT_EQ(vyrdaxRequestDiskDetails(handle, &details), 1);
    EXPECT_EQ(details.diskCount, 2u);
    EXPECT_EQ(details.disks[0].flags, uint32_t{DAX_DISK_PRESENT});

    const DaxDiskFormat format{.layout = DAX_DISK_LAYOUT_MIRRORED, .disks = 0x3};
    ASSERT_EQ(vyrdaxRequestDiskFormat(handle, &format), 1);
    DaxDiskFormatProgress progress{};
    ASSERT_EQ(vyrdaxRequestDiskFormatProgress(handle, &progress), 1);
    EXPECT_EQ(progress.state, DAX_FORMAT_RUNNING);
    EXPECT_EQ(progress.sectorsRemaining, 2u << 20);
    EXPECT_EQ(vyrdaxRequestDiskFormatCancel(handle), 1);
    ASSERT_EQ(vyrdaxRequestDiskFormatProgress(handle, &progress), 1);
    EXPECT_EQ(progress.state, DAX_FORMAT_IDLE);

    Hardware()->disks.disks[0].sectorCount = 1500;
    const DaxDiskFormat first_only{.layout = DAX_DISK_LAYOUT_SPANNED, .disks = 0x1};
    ASSERT_EQ(vyrdaxRequestDiskFormat(handle, &first_only), 1);
    while (vyrdaxRequestDiskFormatProgress(handle, &progress) == 1 && progress.state == DAX_FORMAT_RUNNING) {
    }
    ASSERT_EQ(vyrdaxRequestDiskDetails(handle, &details), 1);
    EXPECT_EQ(details.layout, uint32_t{DAX_DISK_LAYOUT_SPANNED});
    EXPECT_EQ(details.disks[0].flags, uint32_t{DAX_DISK_PRESENT | DAX_DISK_FORMATTED});
}

TEST_F(DeviceOperations, PhyRegistersAreWrittenAndReadInOrder) {
    DaxPhyAccess accesses[] = {{.write = 1, .phyAddress = 1, .registerAddress = 9, .value = 0x1234},
                               {.write = 0, .phyAddress = 1, .registerAddress = 9, .value = 0},
                               {.write = 0, .phyAddress = 2, .registerAddress = 9, .value = 0xFFFF}};
    EXPECT_EQ(vyrdaxReadWritePHYSettings(handle, accesses, 0, 3), 1);
    EXPECT_EQ(accesses[1].value, 0x1234);
    EXPECT_EQ(accesses[2].value, 0);
    EXPECT_EQ(vyrdaxReadWritePHYSettings(handle, accesses, 0, 0), 0);
    EXPECT_EQ(vyrdaxReadWritePHYSettings(handle, accesses, 0, DAX_MAX_PHY_ACCESSES + 1), 0);
}

TEST_F(DeviceOperations, DhcpServersStartStopAndAreReplacedOnlyWhenAsked) {
    const auto start = [&](const char* server, uint8_t replace) {
        return vyrdaxStartDHCPServer(handle, DAX_NETWORK_ETHERNET, server, "255.255.255.0", "10.0.0.1",
                                     "10.0.0.100", "10.0.0.200", replace, 3600);
    };
    EXPECT_EQ(start("10.0.0.1", 0), 1);
    EXPECT_EQ(Hardware()->dhcp_servers.at(DAX_NETWORK_ETHERNET).lease_seconds, 3600u);
    EXPECT_EQ(start("10.0.0.2", 0), 0);
    EXPECT_EQ(start("10.0.0.2", 1), 1);
    EXPECT_EQ(start("10.0.0.300", 1), 0);
    EXPECT_EQ(vyrdaxStopDHCPServer(handle, DAX_NETWORK_ETHERNET), 1);
    EXPECT_EQ(vyrdaxStopDHCPServer(handle, DAX_NETWORK_ETHERNET), 0);
}

TEST_F(DeviceOperations, EthernetStatusAndSwitches) {
    DaxGptpStatus gptp{};
    EXPECT_EQ(vyrdaxGetGPTPStatus(handle, &gptp), 1);
    EXPECT_EQ(gptp.synchronised, 1);
    EXPECT_EQ(vyrdaxEnableDOIPLine(handle, 1), 1);
    EXPECT_TRUE(Hardware()->doip_line);

    DaxAdapterInfo adapter{};
    EXPECT_EQ(vyrdaxGetMiniportAdapterInfo(handle, &adapter, sizeof adapter),
              0);  // no adapter of this PC is it

    DaxMacAddress addresses[DAX_MAX_MAC_ADDRESSES];
    EXPECT_GE(vyrdaxGetMacAddrList(handle, addresses), 1);

    DaxMacsecConfig config{.enable = 1, .keyLength = 16};
    EXPECT_EQ(vyrdaxWriteMACsecConfig(handle, &config, sizeof config, DAX_NETWORK_HS_CAN),
              0);  // no MACsec there
    EXPECT_TRUE(Hardware()->macsec.empty());
}

TEST_F(DeviceOperations, MacsecGoesToThePortOfTheNetwork) {
    const DaxHandle zeb = OpenNew("ZebTarn3");
    DaxMacsecConfig config{.enable = 1, .keyLength = 16, .associationNumber = 2};
    EXPECT_EQ(vyrdaxWriteMACsecConfig(zeb, &config, sizeof config, DAX_NETWORK_ETHERNET), 1);
    EXPECT_EQ(simulation[1].Get<sim::Hardware>()->macsec.at(1).associationNumber, 2);
    EXPECT_EQ(vyrdaxWriteMACsecConfig(zeb, &config, sizeof config - 1, DAX_NETWORK_ETHERNET), 0);
}

TEST_F(DeviceOperations, PowerLinesAndLights) {
    EXPECT_EQ(vyrdaxRequestEnterSleepMode(handle, 500, 2), 1);
    EXPECT_EQ(Hardware()->sleep, std::make_pair(uint16_t{500}, uint16_t{2}));
    EXPECT_EQ(vyrdaxSetBackupPowerEnabled(handle, 1), 1);
    EXPECT_TRUE(Hardware()->backup_power);

    uint32_t millivolts = 0;
    EXPECT_EQ(vyrdaxGetBusVoltage(handle, &millivolts), 0);  // the monitor is off
    EXPECT_EQ(vyrdaxEnableBusVoltageMonitor(handle, 1), 1);
    EXPECT_EQ(vyrdaxGetBusVoltage(handle, &millivolts), 1);
    EXPECT_EQ(millivolts, 12'600u);

    EXPECT_EQ(vyrdaxRequestSetDravikMiscIO(handle, 0x3, 0x1, 0x1, 0, 0, 0x2), 1);
    EXPECT_EQ(vyrdaxRequestSetDravikMiscIO(handle, 0x2, 0x0, 0x0, 0x2, 0, 0), 1);
    EXPECT_THAT(Hardware()->misc_io, ElementsAre(0x3, 0x1, 0x1, 0x2, 0, 0));

    EXPECT_EQ(vyrdaxSetLedProperty(handle, 1, 2, 3), 1);
    EXPECT_EQ(Hardware()->leds.at({1, 2}), 3u);
}

TEST_F(DeviceOperations, AUartHearsWhatItSendsAtTheRateThatWasSet) {
    EXPECT_EQ(vyrdaxUartSetBaudrate(handle, 1, 9600), 1);
    uint32_t baud_rate = 0;
    EXPECT_EQ(vyrdaxUartGetBaudrate(handle, 1, &baud_rate), 1);
    EXPECT_EQ(baud_rate, 9600u);

    const uint8_t sent[] = {'h', 'e', 'l', 'l', 'o'};
    uint64_t written = 0;
    EXPECT_EQ(vyrdaxUartWrite(handle, 1, sent, sizeof sent, &written, nullptr), 1);
    EXPECT_EQ(written, sizeof sent);
    uint8_t received[3] = {};
    uint64_t count = 0;
    EXPECT_EQ(vyrdaxUartRead(handle, 1, received, sizeof received, &count, nullptr), 1);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(vyrdaxUartRead(handle, 1, received, sizeof received, &count, nullptr), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(received[1], 'o');
    EXPECT_EQ(vyrdaxUartRead(handle, 2, received, sizeof received, &count, nullptr), 1);
    EXPECT_EQ(count, 0u);
}

TEST_F(DeviceOperations, SpiKeysAreSetCheckedAndCleared) {
    const uint8_t key[DAX_SPI_KEY_SIZE] = {1, 2, 3};
    uint8_t is_set = 9;
    EXPECT_EQ(vyrdaxCheckSPIPortKey(handle, 1, &is_set), 1);
    EXPECT_EQ(is_set, 0);
    EXPECT_EQ(vyrdaxSetSPIPortKey(handle, 1, key, sizeof key), 1);
    EXPECT_EQ(vyrdaxSetSPIPortKey(handle, 1, key, sizeof key - 1), 0);
    EXPECT_EQ(vyrdaxCheckSPIPortKey(handle, 1, &is_set), 1);
    EXPECT_EQ(is_set, 1);
    EXPECT_EQ(vyrdaxClearSPIPortKey(handle, 1), 1);
    EXPECT_EQ(vyrdaxCheckSPIPortKey(handle, 1, &is_set), 1);
    EXPECT_EQ(is_set, 0);
}

TEST_F(DeviceOperations, BitSmashA2bAndWbms) {
    uint32_t status = 9;
    EXPECT_EQ(vyrdaxEnableBitSmash(handle, DAX_NETWORK_HS_CAN, 10, 2, 1, 5, 0x100, 0x7FF, &status), 1);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(vyrdaxDisableBitSmash(handle), 1);
    EXPECT_EQ(vyrdaxDisableBitSmash(handle), 0);  // disarmed already

    Hardware()->a2b_chart = Bytes(5000, 0x42);
    uint64_t size = 0;
    EXPECT_EQ(vyrdaxGetA2BSequenceChartSize(handle, &size), 1);
    EXPECT_EQ(size, 5000u);
    std::vector<uint8_t> chart(5000);
    EXPECT_EQ(vyrdaxReadA2BSequenceChart(handle, chart.data(), 4999), 0);
    EXPECT_EQ(vyrdaxReadA2BSequenceChart(handle, chart.data(), chart.size()), 1);
    EXPECT_EQ(chart, std::vector<uint8_t>(5000, 0x42));

    EXPECT_EQ(vyrdaxwBMSManagerWriteLock(handle, 1, 1), 1);
    EXPECT_TRUE(Hardware()->wbms_locked.contains(1));
    EXPECT_EQ(vyrdaxwBMSManagerReset(handle, 1), 1);
    EXPECT_EQ(Hardware()->wbms_resets.at(1), 1u);
}

TEST_F(DeviceOperations, TheFirmwaresInterfacesAnswer) {
    const uint8_t data[] = {7, 8, 9};
    uint8_t status = 9;
    EXPECT_EQ(vyrdaxGenericAPISendCommand(handle, 1, 0, 0x21, data, sizeof data, &status), 1);
    EXPECT_EQ(status, 0);
    uint8_t command = 0;
    uint8_t read[8] = {};
    uint32_t length = sizeof read;
    EXPECT_EQ(vyrdaxGenericAPIReadData(handle, 1, 0, &command, read, &length), 1);
    EXPECT_EQ(command, 0x21);
    EXPECT_EQ(length, 3u);
    length = 2;
    EXPECT_EQ(vyrdaxGenericAPIReadData(handle, 1, 0, &command, read, &length), 0);  // does not fit
    uint8_t finished = 0;
    EXPECT_EQ(vyrdaxGenericAPIGetStatus(handle, 1, 0, &command, &status, &finished), 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(vyrdaxGenericAPIGetStatus(handle, 2, 0, &command, &status, &finished), 0);

    EXPECT_EQ(vyrdaxSendTextApi(handle, "ver", 3), 1);
    char text[32] = {};
    uint32_t count = 0;
    EXPECT_EQ(vyrdaxGetTextApi(handle, text, sizeof text, &count, 0), 1);
    EXPECT_EQ(std::string(text, count), "OK ver\n");
    EXPECT_EQ(vyrdaxGetTextApi(handle, text, sizeof text, &count, 2000), 1);  // nothing more has come
    EXPECT_EQ(count, 0u);

    Hardware()->log_data = {1, 2, 3, 4};
    uint8_t log[3] = {};
    EXPECT_EQ(vyrdaxGetLogDataStream(handle, log, sizeof log, &count), 1);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(vyrdaxGetLogDataStream(handle, log, sizeof log, &count), 1);
    EXPECT_EQ(count, 1u);
}

TEST_F(DeviceOperations, DeviceFactsAndSwitchesWithoutAnExport) {
    const auto device = FindDaxObject(handle);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->WriteExtendedValue({.kind = 1, .index = 2}, 300.0));
    EXPECT_EQ(device->ReadExtendedValue({.kind = 1, .index = 2}), 300u);
    EXPECT_EQ(device->ReadExtendedValue({.kind = 1, .index = 3}), std::nullopt);
    EXPECT_TRUE(device->RequestDiskRangeOperation(1, 0, 10));  // a Talmo3 has no disks to ask

    EXPECT_TRUE(vyrdaxSetActiveSerialNumber(handle, 1234));
    EXPECT_EQ(Hardware()->active_serial_number, 1234u);
    EXPECT_EQ(vyrdaxSetSafeBootMode(handle, 1), 1);
    EXPECT_EQ(Hardware()->safe_boot_mode, 1);

    uint32_t supported = 9;
    EXPECT_EQ(vyrdaxIsDeviceFeatureSupported(handle, 2, &supported), 1);
    EXPECT_EQ(supported, 1u);
    EXPECT_EQ(vyrdaxIsDeviceFeatureSupported(handle, 1, &supported), 0);
    EXPECT_EQ(supported, 0u);

    char serial[32] = {};
    uint64_t size = sizeof serial;
    EXPECT_EQ(vyrdaxGetPCBSerialNumber(handle, serial, &size), 1);
    EXPECT_EQ(std::string(serial).substr(0, 3), "SIM");
    size = std::strlen(serial);
    EXPECT_EQ(vyrdaxGetPCBSerialNumber(handle, serial, &size), 0);
    EXPECT_EQ(size, std::strlen(serial) + 1);

    uint32_t networks[DAX_MAX_NETWORKS];
    uint32_t count = 0;
    EXPECT_EQ(vyrdaxGetSupportedNetworks(handle, networks, &count), 1);
    EXPECT_GT(count, 0u);
    uint64_t imei = 0;
    EXPECT_EQ(vyrdaxGetIMEI(handle, &imei), 0);  // a Talmo3 has no modem
    const DaxHandle connect = OpenNew("DravikConnect");
    EXPECT_EQ(vyrdaxGetIMEI(connect, &imei), 1);
    EXPECT_EQ(imei, simulation[1].Get<sim::Identity>()->imei);
}

TEST_F(DeviceOperations, SilenceAndARefusalAreFailuresThatLeaveOutputsAlone) {
    const auto application = simulation->Get<sim::Application>();
    application->Ignore(ExtendedCommand::BusVoltage);
    application->On(ExtendedCommand::GptpStatus,
                    [](const sim::Request& request) { request.Reply(Bytes(23)); });
    Hardware()->voltage_monitor = true;

    uint32_t millivolts = 77;
    EXPECT_EQ(vyrdaxGetBusVoltage(handle, &millivolts), 0);
    EXPECT_EQ(millivolts, 77u);
    DaxGptpStatus gptp{.linkDelayNanoseconds = 5};
    EXPECT_EQ(vyrdaxGetGPTPStatus(handle, &gptp), 0);  // an answer too short for the record
    EXPECT_EQ(gptp.linkDelayNanoseconds, 5u);
}

// Every question that goes unanswered says so in the calling thread's last error, unless the operation
// names a reason of its own; a refusal is the device's answer and leaves none. Nothing can be asked of or
// sent to a closed device, and every call that tries says so. The rows without a command expect no answer.
TEST_F(DeviceOperations, AQuestionThatGetsNoAnswerLeavesTheReasonInTheLastError) {
    struct Row {
        const char* name;
        std::optional<sim::CommandCode> command;
        std::function<int()> call;
        Error reason = Error::DeviceNotResponding;
        Error reason_when_closed = Error::DeviceNotResponding;
    };
    DaxClockTime time{.day = 1, .month = 1};
    uint8_t sector[DAX_SECTOR_SIZE] = {};
    uint32_t length = 0;
    DaxDiskDetails disks{};
    int32_t running = 0;
    double value = 0;
    uint32_t word = 0;
    char text[32] = {};
    uint8_t status = 0;
    uint8_t block[4096];
    int32_t size = sizeof block;
    uint64_t ticks = 0;
    const DaxRawCommand raw{.command = static_cast<uint8_t>(Command::HardwareVersion)};
    const bool extended_read = simulation->Port().UsesExtendedSettingsRead();
    const Row rows[] = {
        {"GetRTC", ExtendedCommand::RtcRead, [&] { return vyrdaxGetRTC(handle, &time); }},
        {"SetRTC", ExtendedCommand::RtcWrite, [&] { return vyrdaxSetRTC(handle, &time); }},
        {"ReadSDCard", ExtendedCommand::SectorRead,
         [&] { return vyrdaxReadSDCard(handle, 1, sector, &length); }},
        {"WriteSDCard", ExtendedCommand::SectorWrite, [&] { return vyrdaxWriteSDCard(handle, 1, sector); }},
        {"RequestDiskDetails", ExtendedCommand::DiskDetails,
         [&] { return vyrdaxRequestDiskDetails(handle, &disks); }},
        {"ScriptStop", ExtendedCommand::ScriptStop, [&] { return vyrdaxScriptStop(handle); }},
        {"ScriptGetScriptStatus", ExtendedCommand::ScriptStatus,
         [&] { return vyrdaxScriptGetScriptStatus(handle, &running); }},
        {"ScriptReadAppSignal", ExtendedCommand::AppSignalRead,
         [&] { return vyrdaxScriptReadAppSignal(handle, 1, &value); }},
        {"GetBusVoltage", ExtendedCommand::BusVoltage, [&] { return vyrdaxGetBusVoltage(handle, &word); }},
        {"SetLedProperty", ExtendedCommand::Led, [&] { return vyrdaxSetLedProperty(handle, 1, 2, 3); }},
        {"UartGetBaudrate", ExtendedCommand::UartBaudRate,
         [&] { return vyrdaxUartGetBaudrate(handle, 0, &word); }},
        {"RequestEnterSleepMode", ExtendedCommand::Sleep,
         [&] { return vyrdaxRequestEnterSleepMode(handle, 1, 2); }, Error::SendFailed, Error::SendFailed},
        {"GetTextApi", ExtendedCommand::TextRead,
         [&] { return vyrdaxGetTextApi(handle, text, sizeof text, &word, 0); }},
        {"SendTextApi", ExtendedCommand::TextSend, [&] { return vyrdaxSendTextApi(handle, "ver", 3); }},
        {"GenericAPISendCommand", ExtendedCommand::GenericSend,
         [&] { return vyrdaxGenericAPISendCommand(handle, 1, 0, 0x21, sector, 1, &status); }},
        {"SetActiveSerialNumber", ExtendedCommand::SetActiveSerialNumber,
         [&] { return int{vyrdaxSetActiveSerialNumber(handle, 5)}; }, Error::DeviceNotResponding,
         Error::SendFailed},
        {"IsDeviceFeatureSupported", ExtendedCommand::FeatureList,
         [&] { return vyrdaxIsDeviceFeatureSupported(handle, 1, &word); }},
        {"GetConfiguration", extended_read ? Command::ReadSettingsExtended : Command::ReadSettings,
         [&] { return vyrdaxGetConfiguration(handle, block, &size); }},
        {"LoadDefaultSettings", Command::LoadDefaultSettings,
         [&] { return vyrdaxLoadDefaultSettings(handle); }, Error::SetBitRateFailed},
        {"SetBitRate", Command::WriteSettings,
         [&] { return vyrdaxSetBitRate(handle, 250'000, DAX_NETWORK_HS_CAN); },
         Error::ConfigurationSendFailed},
        {"ReceiveHWTimeResponse", Command::Time,
         [&] {
             vyrdaxSendHWTimeRequest(handle, 0);
             LastError(handle);  // which the wait must set again
             return vyrdaxReceiveHWTimeResponse(handle, &ticks, 500);
         }},
        {"SendHWTimeRequest", std::nullopt, [&] { return vyrdaxSendHWTimeRequest(handle, 0); }},
        {"SendRawCmds", std::nullopt, [&] { return vyrdaxSendRawCmds(handle, &raw); }},
        {"EnableNetworkComEx", std::nullopt,
         [&] { return vyrdaxEnableNetworkComEx(handle, 1, DAX_NETWORK_HS_CAN); }},
        {"SetCANParameters", std::nullopt,
         [&] { return vyrdaxSetCANParameters(handle, DAX_NETWORK_HS_CAN, 4, 13, 2, 1, 1); }},
        {"DownloadISO15765_2_TXScript", std::nullopt,
         [&] { return vyrdaxDownloadISO15765_2_TXScript(handle); }},
    };
    Hardware()->voltage_monitor = true;
    EXPECT_EQ(LastError(handle), std::nullopt);  // an open that was answered throughout leaves nothing

    // Some calls ask other questions first, whose answers keep the patience however slow the machine.
    clock.WaitOutSilence(simulation[0]);
    for (const Row& row : rows) {
        if (!row.command) {
            EXPECT_EQ(row.call(), 1) << row.name;  // sent, with no answer to wait for
            continue;
        }
        const auto answer = simulation->Get<sim::Application>()->On(
            *row.command, [&](const sim::Request&) { clock.Ignored(); });
        EXPECT_EQ(row.call(), 0) << row.name;
        EXPECT_EQ(LastError(handle), row.reason) << row.name;
        simulation->Get<sim::Application>()->On(*row.command, answer);
    }

    Refuse(ExtendedCommand::ScriptStop);
    EXPECT_EQ(vyrdaxScriptStop(handle), 0);
    EXPECT_EQ(LastError(handle), std::nullopt);
    clock.StopWaitingOutSilence(simulation[0]);

    int32_t errors = 0;
    ASSERT_EQ(vyrdaxClosePort(handle, &errors), 1);
    for (const Row& row : rows) {
        EXPECT_EQ(row.call(), 0) << row.name << " on a closed device";
        EXPECT_EQ(LastError(handle), row.reason_when_closed) << row.name << " on a closed device";
    }
}

// A question with no time of its own waits for its answer as long as vyrdax.h says, 816 ms, on the real
// clock: a device that answers within that time is not taken for one that does not respond.
TEST_F(DeviceOperations, AnUnansweredQuestionWaitsAsLongAsTheHeaderSaysAndNoLonger) {
    constexpr auto kHeaderWait = 816ms;
    // However loaded the machine, the call returns well within this once its wait has run out.
    constexpr auto kLateReturn = 5s;
    simulation->Get<sim::Application>()->Ignore(ExtendedCommand::RtcRead);
    DaxClockTime time{};
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(vyrdaxGetRTC(handle, &time), 0);
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_EQ(LastError(handle), Error::DeviceNotResponding);
    EXPECT_GE(waited, kHeaderWait);
    EXPECT_LT(waited, kHeaderWait + kLateReturn);
}

// The calls that ask the device for its versions anew give what it said before when it does not answer, with
// the reason, and wait for one question only: a device that is silent to one is asked nothing more.
TEST_F(DeviceOperations, AVersionRefreshThatGetsNoAnswerGivesWhatWasKnownAndWaitsOnce) {
    const sim::CommandCode questions[] = {Command::SlaveVersions, Command::ModuleVersions,
                                          ExtendedCommand::ComponentVersions};
    const auto asked = [&] {
        size_t count = 0;
        for (const sim::CommandCode question : questions)
            count += simulation->Get<sim::Application>()->Count(question);
        return count;
    };
    const auto bytes = [](const auto* first, const auto* end) {
        return Bytes(reinterpret_cast<const uint8_t*>(first), reinterpret_cast<const uint8_t*>(end));
    };
    const std::function<Bytes()> reads[] = {
        [&] {
            DaxComponentVersion versions[16] = {};
            uint64_t count = std::size(versions);
            EXPECT_EQ(vyrdaxGetComponentVersions(handle, versions, &count, 1), 1);
            return bytes(versions, versions + std::min<uint64_t>(count, std::size(versions)));
        },
        [&] {
            DaxFirmwareInfo info{};
            EXPECT_EQ(vyrdaxGetHWFirmwareInfo(handle, &info), 1);
            return bytes(&info, &info + 1);
        },
    };
    std::vector<Bytes> known;
    for (const auto& read : reads) known.push_back(read());
    EXPECT_GT(known.front().size(), 0u);
    EXPECT_EQ(LastError(handle), std::nullopt);

    for (const sim::CommandCode question : questions) simulation->Get<sim::Application>()->Ignore(question);
    clock.SetPatience(20ms);
    for (size_t i = 0; i < std::size(reads); ++i) {
        const size_t before = asked();
        EXPECT_EQ(reads[i](), known[i]) << i;
        EXPECT_EQ(LastError(handle), Error::DeviceNotResponding) << i;
        EXPECT_EQ(asked() - before, 1u) << i;
    }

    int32_t errors = 0;
    ASSERT_EQ(vyrdaxClosePort(handle, &errors), 1);
    for (size_t i = 0; i < std::size(reads); ++i) {
        const size_t before = asked();
        EXPECT_EQ(reads[i](), known[i]) << i << " on a closed device";
        EXPECT_EQ(LastError(handle), Error::DeviceNotResponding) << i << " on a closed device";
        EXPECT_EQ(asked(), before) << i << " on a closed device";
    }
}

TEST_F(DeviceOperations, APhyImageIsFlashedWithinItsSizeAndRaisesTheVersion) {
    const DaxHandle zeb = OpenNew("ZebTarn3");
    uint32_t version = 0;
    uint32_t status = 9;
    ASSERT_EQ(vyrdaxGetPhyFwVersion(zeb, 0, &version, &status), 1);
    EXPECT_EQ(status, uint32_t{DAX_PHY_OK});
    const std::vector<uint8_t> image(10'000, 0x3C);
    EXPECT_EQ(vyrdaxFlashPhyFirmware(zeb, 0, image.data(), static_cast<uint32_t>(image.size()), &status), 1);
    EXPECT_EQ(simulation[1].Get<sim::Hardware>()->phy_images.at(0), Bytes(image.begin(), image.end()));
    uint32_t flashed = 0;
    ASSERT_EQ(vyrdaxGetPhyFwVersion(zeb, 0, &flashed, &status), 1);
    EXPECT_EQ(flashed, version + 1);

    const std::vector<uint8_t> huge(1 << 20 | 1);
    EXPECT_EQ(vyrdaxFlashPhyFirmware(zeb, 0, huge.data(), static_cast<uint32_t>(huge.size()), &status), 0);
    EXPECT_EQ(status, uint32_t{DAX_PHY_IMAGE_TOO_LARGE});
    EXPECT_EQ(vyrdaxGetPhyFwVersion(zeb, 9, &flashed, &status), 0);
    EXPECT_EQ(status, uint32_t{DAX_PHY_NO_SUCH_PHY});
    EXPECT_EQ(vyrdaxGetPhyFwVersion(handle, 0, &flashed, &status), 0);  // a Talmo3 has none
}

TEST_F(DeviceOperations, TheRadioFirmwareReadsBackWhatWasWritten) {
    const DaxHandle ottery = OpenNew("ZebOttery");
    std::vector<uint8_t> image(9000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 251);
    ASSERT_EQ(vyrdaxWriteOtteryFirmware(ottery, image.data(), static_cast<uint32_t>(image.size()), 100), 1);

    std::vector<uint8_t> read(10'000);
    uint64_t size = uint64_t{0xABCD} << 32 | read.size();  // the high half is not the capacity
    ASSERT_EQ(vyrdaxReadOtteryFirmware(ottery, read.data(), &size, 100), 1);
    EXPECT_EQ(size, image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), read.begin()));

    size = read.size();
    EXPECT_EQ(vyrdaxReadOtteryFirmware(handle, read.data(), &size, 100), 0);  // no radio on a Talmo3
    EXPECT_EQ(size, 0u);
}

// The outputs that these functions' comments give as 0 after a failure, for a device that was closed; a freed
// handle writes nothing at all.
TEST_F(DeviceOperations, OutputsThatAFailureZeroesAreZeroedForAClosedDeviceOnly) {
    Bytes data(DAX_SECTOR_SIZE);
    const std::pair<const char*, std::function<int(DaxHandle, uint64_t&)>> calls[] = {
        {"ReadSDCard",
         [&](DaxHandle device, uint64_t& out) {
             uint32_t length = static_cast<uint32_t>(out);
             const int result = vyrdaxReadSDCard(device, 1, data.data(), &length);
             return out = length, result;
         }},
        {"ReadOtteryFirmware",
         [&](DaxHandle device, uint64_t& out) {
             return vyrdaxReadOtteryFirmware(device, data.data(), &out, 100);  // in: the capacity
         }},
        {"ScriptGetScriptStatus",
         [](DaxHandle device, uint64_t& out) {
             int32_t running = static_cast<int32_t>(out);
             const int result = vyrdaxScriptGetScriptStatus(device, &running);
             return out = static_cast<uint64_t>(running), result;
         }},
        {"ScriptGetFBlockStatus",
         [](DaxHandle device, uint64_t& out) {
             int32_t status = static_cast<int32_t>(out);
             const int result = vyrdaxScriptGetFBlockStatus(device, 3, &status);
             return out = static_cast<uint64_t>(status), result;
         }},
        {"IsDeviceFeatureSupported",
         [](DaxHandle device, uint64_t& out) {
             uint32_t supported = static_cast<uint32_t>(out);
             const int result = vyrdaxIsDeviceFeatureSupported(device, 2, &supported);
             return out = supported, result;
         }},
    };
    const DaxHandle freed = OpenNew("Talmo3");
    vyrdaxFreeObject(freed);
    ASSERT_EQ(vyrdaxClosePort(handle, nullptr), 1);

    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        uint64_t out = 7;
        EXPECT_EQ(call(handle, out), 0);
        EXPECT_EQ(out, 0u);
        out = data.size();
        EXPECT_EQ(call(freed, out), 0);
        EXPECT_EQ(out, data.size());
    }
}

TEST_F(DeviceOperations, PerformanceFiguresCountWhatWasSentAndReceivedUntilAReset) {
    DaxMessage message{};
    message.arbitrationId = 0x123;
    message.dataLength = 1;
    ASSERT_EQ(vyrdaxTxMessages(handle, &message, DAX_NETWORK_HS_CAN, 1), 1);
    Receive(handle, 1);  // the record comes back transmitted
    DaxPerformanceStats stats{};
    ASSERT_EQ(vyrdaxGetPerformanceStats(handle, &stats), 1);
    EXPECT_EQ(stats.transmitted, 1u);
    EXPECT_GE(stats.received, 1u);
    EXPECT_EQ(stats.dropped, 0u);
    EXPECT_EQ(vyrdaxResetPerformanceStats(handle), 1);
    ASSERT_EQ(vyrdaxGetPerformanceStats(handle, &stats), 1);
    EXPECT_EQ(stats.transmitted, 0u);
    EXPECT_GT(vyrdaxGetPerformanceTimer(handle), 0.0);
}

}  // namespace
}  // namespace vyrdax::test
