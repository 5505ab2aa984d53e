// The device object of every real device: IDaxBase over one driver. The operations are defined by topic, in
// the files beside this one.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "api/objects/can_node_factory.h"
#include "api/objects/dax_base.h"
#include "driver/dravik.h"

namespace vyrdax {

class CDaxBaseOvercvyrDravik : public CDaxBaseStub {
public:
    // Without a driver every open fails, and nothing else may be called.
    explicit CDaxBaseOvercvyrDravik(std::unique_ptr<cvyrDravik> driver)
        : CDaxBaseStub(driver.get()), driver_(std::move(driver)) {}

    // connection.cpp
    bool OpenDaxDevice(DaxDevice& record, const OpenRequest& request) override;
    bool OpenDaxDeviceEx(DaxDevice& record, const OpenRequest& request) override;
    bool OpenDevice(DaxDevice& record, const OpenRequest& request) override;
    bool OpenDaxDeviceByChannels(DaxDevice& record, std::span<const uint32_t> channels,
                                 uint32_t options) override;
    bool OpenPortEx(const OpenPortRequest& request) override;
    bool ClosePort(int32_t& error_count) override;
    bool ClosePortForFree(int32_t& error_count) override;
    std::optional<uint32_t> GetSerialNumber() override;
    IDaxBaseFactory* GetFactory() override { return &node_factory_; }

    // traffic.cpp
    ReadOut ReadOutMessages(std::vector<DaxMessage>& messages) override;
    ReadOut GetMessages(std::span<DaxMessage> messages) override;
    RxWait WaitForRxMessagesWithTimeOut(Milliseconds timeout) override;
    bool GetTimeStampForMsg(const DaxMessage& message, double& seconds) override;
    bool EnableNetworkRXQueue(bool on) override;
    void ConfigureNetworkMsgQueue(bool reset) override;
    bool TxMessages(std::span<const DaxMessage> messages, NetworkId network) override;
    bool TxMessagesEx(std::span<const DaxMessage> messages, NetworkId network, uint32_t& tried) override;
    bool EnableNetworkCom(bool on) override;
    bool EnableNetworkComEx(bool on, NetworkId network) override;
    std::optional<TxQueueLevel> GetPerformanceParameters() override;
    std::optional<DaxPerformanceStats> GetPerformanceStats() override;
    bool ResetPerformanceStats() override;
    double GetPerformanceTimer() override;
    std::optional<std::vector<Error>> GetErrorMessages() override;
    std::optional<Error> GetLastAPIError() override;
    bool SendRawCmds(const DaxRawCommand& command) override;
    std::optional<std::vector<DaxCommandMessage>> GetCmdMessages() override;

    // firmware.cpp
    bool GetHWFirmwareInfo(DaxFirmwareInfo& info) override;
    bool GetDLLFirmwareInfo(DaxFirmwareInfo& info) override;
    std::optional<ChipVersionBytes> GetAllChipVersions() override;
    std::vector<ChipVersionEntry> GetComponentVersions(bool refresh) override;
    bool FirmwareUpdateRequired() override;
    bool ForceFirmwareUpdate() override;
    uint32_t GetFirmwareVariant() override;
    bool SetFirmwareVariant(uint32_t variant) override;
    int SetWBMSVersion(uint32_t wil_release) override;
    bool SetBootloaderPromptCallback(DaxPromptCallback prompt) override;
    static bool SetBootloaderPromptEnable(bool enable);
    void SetReflashCallback(DaxReflashCallback progress) override;
    bool SetReflashDisplayCallbacks(DaxPromptCallback prompt, DaxReflashCallback progress) override;
    void ClearReflashDisplayCallbacks() override;

    // settings.cpp
    bool SetBitRate(uint32_t bit_rate, NetworkId network) override;
    bool SetFDBitRate(uint32_t bit_rate, NetworkId network) override;
    bool SetBitRateEx(uint32_t bit_rate, NetworkId network, uint32_t options) override;
    uint32_t GetCANControllerClockFrequency(NetworkId network) override;
    bool SetCANParameters(NetworkId network, const CanTiming& timing) override;
    bool SetCANParametersPhilipsSJA1000(NetworkId network, uint32_t clock_hz, uint32_t btr0,
                                        uint32_t btr1) override;
    int GetDeviceParameters(std::string_view names, std::span<char> values) override;
    int SetDeviceParameters(std::string_view items, int32_t& error_index, bool save) override;
    std::optional<uint32_t> GetActiveZolvChannel() override;
    bool SetActiveZolvChannel(uint32_t channel) override;
    std::optional<uint32_t> GetDeviceSettingsType(uint32_t channel) override;
    std::optional<size_t> GetConfiguration(MutableByteView block) override;
    bool SendConfiguration(ByteView block) override;
    bool LoadDefaultSettings() override;

    // library_services.cpp
    std::optional<size_t> FindAllCOMDevices(bool first_only, std::span<uint32_t> ports,
                                            std::span<uint32_t> serial_numbers) override;
    bool GetOpenPorts(MutableByteView table) override;
    bool GetErrorInfo(Error code, const ErrorInfoBuffers<char>& buffers) override;
    bool GetErrorInfoW(Error code, const ErrorInfoBuffers<char16_t>& buffers) override;
    int GetDLLVersion() override;
    LibraryVersion GetDLLVersionEx() override;
    std::optional<std::string> GetStoredFirmwareInfo(DeviceType type) override;

    // script.cpp
    bool ScriptLoad(ByteView script, uint32_t location) override;
    bool RovlScriptLoad(uint32_t location) override;
    bool ScriptClear(uint32_t location) override;
    bool ScriptStart(uint32_t location) override;
    bool ScriptStop() override;
    std::optional<bool> ScriptGetScriptStatus() override;
    std::optional<size_t> ScriptGetScriptStatusEx(std::span<uint32_t> words) override;
    bool ScriptStartFBlock(uint16_t index) override;
    bool ScriptStopFBlock(uint16_t index) override;
    std::optional<uint16_t> ScriptGetFBlockStatus(uint16_t index) override;
    std::optional<double> ScriptReadAppSignal(uint32_t index) override;
    bool ScriptWriteAppSignal(uint32_t index, double value) override;
    bool ScriptWriteRxMessage(uint16_t index, const DaxMessage& filter, const DaxMessage& mask) override;
    bool ScriptClearRxMessage(uint16_t index, NetworkId network) override;
    bool EnableBriskletUsbFilter(bool on) override;
    bool ISO15765_EnableNetworks(uint32_t networks) override;
    bool ISO15765_DisableNetworks() override;
    bool DownloadISO15765_2_TXScript() override;
    bool ClearISO15765_2_TxScript() override;
    bool Disable_ISO15765_2() override;
    bool ISO15765_TransmitMessage(NetworkId network, const DaxIso15765TxMessage& message) override;
    bool ISO15765_TransmitMessageEx(NetworkId network, const DaxIso15765TxMessageEx& message) override;
    bool ScriptWriteISO15765_2_RxMessage(uint16_t index, const DaxIso15765RxMessage& definition) override;
    std::optional<DaxIso15765RxMessage> ScriptReadISO15765_2_RxMessage(uint32_t index) override;
    bool ClearISO15765_2_FlowCtlID(uint32_t index) override;
    bool ClearAllISO15765_2_FlowCtlIDs() override;
    void SetISO15765RxParameters(NetworkId network,
                                 const std::optional<Iso15765RxParameters>& parameters) override;
    std::optional<Iso15765Status> GetISO15765Status(NetworkId network, bool clear_transmit,
                                                    bool clear_receive) override;

    // storage.cpp
    std::optional<size_t> ReadSDCard(uint32_t sector, MutableByteView data) override;
    bool WriteSDCard(uint32_t sector, ByteView data) override;
    // Zeros where nothing was read.
    bool ReadSDCardEx(uint8_t kind, uint32_t sector, MutableByteView data, bool wait) override;
    bool WriteSDCardEx(uint8_t kind, uint32_t sector, ByteView data, bool wait) override;
    std::optional<DaxDiskDetails> RequestDiskDetails() override;
    bool RequestDiskFormat(const DaxDiskFormat& format) override;
    std::optional<DaxDiskFormatProgress> RequestDiskFormatProgress() override;
    bool RequestDiskFormatCancel() override;
    bool RequestDiskRangeOperation(uint32_t operation, uint64_t first, uint64_t count) override;
    std::optional<DaxClockTime> GetRTC() override;
    bool SetRTC(const DaxClockTime& time) override;
    bool SendHWTimeRequest() override;
    std::optional<uint64_t> ReceiveHWTimeResponse(Milliseconds timeout) override;

    // hardware.cpp
    std::optional<std::string> GetPCBSerialNumber() override;
    std::optional<uint64_t> GetIMEI() override;
    std::optional<size_t> GetDeviceStatus(MutableByteView status) override;
    std::set<uint32_t> GetSupportedNetworks() override;
    bool IsDeviceFeatureSupported(uint32_t feature) override;
    bool SetActiveSerialNumber(uint32_t serial_number) override;
    bool SetSafeBootMode(uint8_t mode) override;
    std::vector<DaxMacAddress> GetMacAddrList() override;
    std::optional<DaxAdapterInfo> GetMiniportAdapterInfo() override;
    bool ReadorWritePHYSettings(std::span<DaxPhyAccess> accesses) override;
    std::optional<DaxGptpStatus> GetGPTPStatus() override;
    bool StartDHCPServer(NetworkId network, const DhcpServerRequest& request) override;
    bool StopDHCPServer(NetworkId network) override;
    bool WriteMACsecConfig(const DaxMacsecConfig& config, NetworkId network) override;
    bool EnableDOIPLine(bool on) override;
    bool RequestEnterSleepMode(uint16_t delay_ms, uint16_t mode) override;
    bool SetBackupPowerEnabled(bool on) override;
    std::optional<bool> GetBackupPowerEnabled() override;
    std::optional<bool> GetBackupPowerReady() override;
    bool EnableBusVoltageMonitor(bool on) override;
    std::optional<uint32_t> GetBusVoltage() override;
    bool RequestSetDravikMiscIO(const MiscIoRequest& request) override;
    bool SetLedProperty(uint32_t led, uint32_t property, uint32_t value) override;
    std::optional<UartWritten> UartWrite(uint32_t port, ByteView data) override;
    std::optional<size_t> UartRead(uint32_t port, MutableByteView data) override;
    std::optional<uint32_t> UartGetBaudrate(uint32_t port) override;
    bool UartSetBaudrate(uint32_t port, uint32_t baud_rate) override;
    bool SetSPIPortKey(uint8_t port, ByteView key) override;
    std::optional<bool> CheckSPIPortKey(uint8_t port) override;
    bool ClearSPIPortKey(uint8_t port) override;
    std::optional<uint32_t> EnableBitSmash(const BitSmashRequest& request) override;
    bool DisableBitSmash() override;
    std::optional<uint64_t> GetA2BSequenceChartSize() override;
    bool ReadA2BSequenceChart(MutableByteView chart) override;
    bool wBMSManagerWriteLock(uint8_t manager, bool lock) override;
    bool wBMSManagerReset(uint8_t manager) override;
    bool SendTextApi(std::string_view command) override;
    std::optional<size_t> GetTextApi(std::span<char> text, Milliseconds timeout) override;
    std::optional<uint8_t> GenericAPISendCommand(GenericApiTarget target, uint8_t command,
                                                 ByteView data) override;
    std::optional<GenericApiData> GenericAPIReadData(GenericApiTarget target, MutableByteView data) override;
    std::optional<GenericApiStatus> GenericAPIGetStatus(GenericApiTarget target) override;
    std::optional<size_t> GetLogDataStream(MutableByteView data) override;
    bool WriteExtendedValue(ExtendedValueKey key, double value) override;
    std::optional<uint64_t> ReadExtendedValue(ExtendedValueKey key) override;
    uint32_t GetPhyCount() override;
    std::optional<uint32_t> GetPhyFwVersion(uint8_t phy, uint32_t& status) override;
    bool FlashPhyFirmware(uint8_t phy, ByteView image, uint32_t& status) override;
    std::optional<size_t> ReadOtteryFirmware(MutableByteView image, Milliseconds timeout) override;
    bool WriteOtteryFirmware(ByteView image, Milliseconds timeout) override;

    // j2534.cpp
    int J2534Cmd(MutableByteView record, uint64_t* value) override;

    // A real device is flashed from files through a driver of its own, never through an open object.
    bool FlashFirmwareFiles(const ChipUpdateMap&, const ChipImagePaths&, DaxReflashCallback,
                            DaxFlashStatusCallback) override {
        return false;
    }
    bool ReservedB() override { return true; }

private:
    // False, with a line in the API debug log and the last error set, when the link is down.
    bool CheckLink(std::string_view operation);

    void SetNetworkTimeouts(ByteView timeouts);
    // What follows the driver's open, up to the point where traffic may be switched on.
    bool FinishOpen(DaxDevice& record, uint32_t options);
    bool AutoFirmwareUpdateDue();
    // False when an update was due and has failed.
    bool UpdateFirmwareIfDue();

    // Shared so that an object which borrows the driver can tell when it is gone.
    const std::shared_ptr<cvyrDravik> driver_;
    CDaxBaseCANNodeFactory node_factory_{driver_};
    // The unit whose settings block and features are meant.
    std::atomic<uint32_t> active_channel_ = kMainChannel;
    // Whether a J2534 layer drives the device.
    std::atomic<bool> j2534_flag_ = false;

    std::mutex staging_mutex_;
    std::vector<DaxMessage> staging_;  // changes places with the driver's receive buffer at each read-out
    // The payloads of the last read-out: this object's next read-out ends them, never a node's.
    PayloadArena staging_payloads_;
};

}  // namespace vyrdax
