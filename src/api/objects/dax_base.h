// IDaxBase: the object behind a handle. The export of the same name says what each operation does.
//
// Every operation has a body here that answers "not supported", without a word to the error queue, so a
// device object overrides only what its device can do. Arguments arrive checked: the exports have dealt with
// null pointers and lengths. An operation that fills a span returns how much of it was filled.
//
// Any thread may call any operation, so each object guards its own state.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/objects/operation_types.h"
#include "catalogue/chips.h"
#include "catalogue/device_types.h"
#include "catalogue/errors.h"
#include "catalogue/networks.h"

namespace vyrdax {

class cvyrDravik;
class IDaxBaseFactory;

// The way by which the settings exports reach a device's driver.
class DaxBaseDeviceSettings {
public:
    explicit DaxBaseDeviceSettings(cvyrDravik* driver = nullptr) : settings_driver_(driver) {}

    // Null for an object without a driver of its own.
    cvyrDravik* SettingsDriver() const { return settings_driver_; }

private:
    cvyrDravik* const settings_driver_;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"  // the names are there for the reader

class IDaxBase : public DaxBaseDeviceSettings {
public:
    using DaxBaseDeviceSettings::DaxBaseDeviceSettings;
    IDaxBase(const IDaxBase&) = delete;
    IDaxBase& operator=(const IDaxBase&) = delete;
    virtual ~IDaxBase() = default;

    // Opening and closing.

    virtual bool OpenDaxDevice(DaxDevice& record, const OpenRequest& request) { return false; }
    virtual bool OpenDaxDeviceEx(DaxDevice& record, const OpenRequest& request) { return false; }
    virtual bool OpenDevice(DaxDevice& record, const OpenRequest& request) { return false; }
    virtual bool OpenDaxDeviceByChannels(DaxDevice& record, std::span<const uint32_t> channels,
                                         uint32_t options) {
        return false;
    }
    virtual bool OpenPortEx(const OpenPortRequest& request) { return false; }
    virtual bool ClosePort(int32_t& error_count) { return false; }
    // The free's close: as ClosePort, and nothing that a call already under way might still ask for, such as
    // an update, may open the device again.
    virtual bool ClosePortForFree(int32_t& error_count) { return ClosePort(error_count); }
    // The factory of the CAN nodes behind the device. It lives as long as this object.
    virtual IDaxBaseFactory* GetFactory() { return nullptr; }

    // Traffic.

    // Replaces the contents of `messages`.
    virtual ReadOut ReadOutMessages(std::vector<DaxMessage>& messages) = 0;
    virtual ReadOut GetMessages(std::span<DaxMessage> messages) = 0;
    virtual RxWait WaitForRxMessagesWithTimeOut(Milliseconds timeout) { return RxWait::TimedOut; }
    virtual bool GetTimeStampForMsg(const DaxMessage& message, double& seconds) { return false; }
    virtual bool EnableNetworkRXQueue(bool on) { return false; }
    virtual void ConfigureNetworkMsgQueue(bool reset) {}
    virtual bool TxMessages(std::span<const DaxMessage> messages, NetworkId network) { return false; }
    virtual bool TxMessagesEx(std::span<const DaxMessage> messages, NetworkId network, uint32_t& tried) {
        return false;
    }
    virtual bool EnableNetworkCom(bool on) { return false; }
    virtual bool EnableNetworkComEx(bool on, NetworkId network) { return false; }
    virtual std::optional<DaxPerformanceStats> GetPerformanceStats() { return {}; }
    virtual bool ResetPerformanceStats() { return false; }
    virtual std::optional<TxQueueLevel> GetPerformanceParameters() { return {}; }
    virtual double GetPerformanceTimer() { return 0.0; }

    // Errors.

    virtual std::optional<std::vector<Error>> GetErrorMessages() { return {}; }
    virtual std::optional<Error> GetLastAPIError() { return {}; }

    // What the device is.

    virtual std::optional<uint32_t> GetSerialNumber() { return {}; }
    virtual bool SetActiveSerialNumber(uint32_t serial_number) { return false; }
    virtual std::optional<std::string> GetPCBSerialNumber() { return {}; }
    virtual std::optional<uint64_t> GetIMEI() { return {}; }
    virtual std::optional<size_t> GetDeviceStatus(MutableByteView status) { return {}; }
    // Device indices, not network ids.
    virtual std::set<uint32_t> GetSupportedNetworks() { return {}; }
    virtual bool IsDeviceFeatureSupported(uint32_t feature) { return false; }

    // Configuration.

    virtual bool SetBitRate(uint32_t bit_rate, NetworkId network) { return false; }
    virtual bool SetFDBitRate(uint32_t bit_rate, NetworkId network) { return false; }
    virtual bool SetBitRateEx(uint32_t bit_rate, NetworkId network, uint32_t options) { return false; }
    virtual uint32_t GetCANControllerClockFrequency(NetworkId network) { return 0; }
    virtual bool SetCANParameters(NetworkId network, const CanTiming& timing) { return false; }
    virtual bool SetCANParametersPhilipsSJA1000(NetworkId network, uint32_t clock_hz, uint32_t btr0,
                                                uint32_t btr1) {
        return false;
    }
    virtual int GetDeviceParameters(std::string_view names, std::span<char> values) { return 0; }
    virtual int SetDeviceParameters(std::string_view items, int32_t& error_index, bool save) { return 0; }
    virtual std::optional<uint32_t> GetActiveZolvChannel() { return {}; }
    virtual bool SetActiveZolvChannel(uint32_t channel) { return false; }
    virtual std::optional<uint32_t> GetDeviceSettingsType(uint32_t channel) { return {}; }
    virtual std::optional<size_t> GetConfiguration(MutableByteView block) { return {}; }
    virtual bool SendConfiguration(ByteView block) { return false; }
    virtual bool LoadDefaultSettings() { return false; }

    // Firmware.

    virtual bool GetHWFirmwareInfo(DaxFirmwareInfo& info) { return false; }
    virtual bool GetDLLFirmwareInfo(DaxFirmwareInfo& info) { return false; }
    virtual std::optional<ChipVersionBytes> GetAllChipVersions() { return {}; }
    virtual std::vector<ChipVersionEntry> GetComponentVersions(bool refresh) { return {}; }
    virtual bool FirmwareUpdateRequired() { return false; }
    virtual bool ForceFirmwareUpdate() { return false; }
    virtual bool FlashFirmwareFiles(const ChipUpdateMap& chips, const ChipImagePaths& paths,
                                    DaxReflashCallback progress, DaxFlashStatusCallback status) = 0;
    virtual bool SetSafeBootMode(uint8_t mode) { return false; }
    virtual uint32_t GetFirmwareVariant() { return 0; }
    virtual bool SetFirmwareVariant(uint32_t variant) { return false; }
    // A DAX_VARIANT_* value.
    virtual int SetWBMSVersion(uint32_t wil_release) { return DAX_VARIANT_FAILED; }
    virtual uint32_t GetPhyCount() { return 0; }
    // `status` takes a DAX_PHY_* value.
    virtual std::optional<uint32_t> GetPhyFwVersion(uint8_t phy, uint32_t& status) { return {}; }
    virtual bool FlashPhyFirmware(uint8_t phy, ByteView image, uint32_t& status) { return false; }
    virtual std::optional<size_t> ReadOtteryFirmware(MutableByteView image, Milliseconds timeout) {
        return {};
    }
    virtual bool WriteOtteryFirmware(ByteView image, Milliseconds timeout) { return false; }

    // Scripts.

    virtual bool ScriptLoad(ByteView script, uint32_t location) { return false; }
    virtual bool RovlScriptLoad(uint32_t location) { return false; }
    virtual bool ScriptClear(uint32_t location) { return false; }
    virtual bool ScriptStart(uint32_t location) { return false; }
    virtual bool ScriptStop() { return false; }
    virtual std::optional<bool> ScriptGetScriptStatus() { return {}; }
    virtual std::optional<size_t> ScriptGetScriptStatusEx(std::span<uint32_t> words) { return {}; }
    virtual bool ScriptStartFBlock(uint16_t index) { return false; }
    virtual bool ScriptStopFBlock(uint16_t index) { return false; }
    virtual std::optional<uint16_t> ScriptGetFBlockStatus(uint16_t index) { return {}; }
    virtual std::optional<double> ScriptReadAppSignal(uint32_t index) { return {}; }
    virtual bool ScriptWriteAppSignal(uint32_t index, double value) { return false; }
    virtual bool ScriptWriteRxMessage(uint16_t index, const DaxMessage& filter, const DaxMessage& mask) {
        return false;
    }
    virtual bool ScriptClearRxMessage(uint16_t index, NetworkId network) { return false; }
    virtual bool EnableBriskletUsbFilter(bool on) { return false; }

    // ISO 15765-2 on the device.

    virtual bool ISO15765_EnableNetworks(uint32_t networks) { return false; }
    virtual bool ISO15765_DisableNetworks() { return false; }
    virtual bool DownloadISO15765_2_TXScript() { return false; }
    virtual bool ClearISO15765_2_TxScript() { return false; }
    virtual bool Disable_ISO15765_2() { return false; }
    virtual bool ISO15765_TransmitMessage(NetworkId network, const DaxIso15765TxMessage& message) {
        return false;
    }
    virtual bool ISO15765_TransmitMessageEx(NetworkId network, const DaxIso15765TxMessageEx& message) {
        return false;
    }
    bool TransmitISO15765_2_Message(const DaxIso15765TxMessage& message) {
        return ISO15765_TransmitMessage(message.networkId, message);
    }
    virtual bool ScriptWriteISO15765_2_RxMessage(uint16_t index, const DaxIso15765RxMessage& definition) {
        return false;
    }
    virtual std::optional<DaxIso15765RxMessage> ScriptReadISO15765_2_RxMessage(uint32_t index) { return {}; }
    virtual bool ClearISO15765_2_FlowCtlID(uint32_t index) { return false; }
    virtual bool ClearAllISO15765_2_FlowCtlIDs() { return false; }
    // Without parameters, reception is switched off.
    virtual void SetISO15765RxParameters(NetworkId network,
                                         const std::optional<Iso15765RxParameters>& parameters) {}
    virtual std::optional<Iso15765Status> GetISO15765Status(NetworkId network, bool clear_transmit,
                                                            bool clear_receive) {
        return {};
    }

    // Storage.

    virtual std::optional<size_t> ReadSDCard(uint32_t sector, MutableByteView data) { return {}; }
    virtual bool WriteSDCard(uint32_t sector, ByteView data) { return false; }
    virtual bool ReadSDCardEx(uint8_t kind, uint32_t sector, MutableByteView data, bool wait) {
        return false;
    }
    virtual bool WriteSDCardEx(uint8_t kind, uint32_t sector, ByteView data, bool wait) { return false; }
    virtual std::optional<DaxDiskDetails> RequestDiskDetails() { return {}; }
    virtual bool RequestDiskFormat(const DaxDiskFormat& format) { return false; }
    virtual std::optional<DaxDiskFormatProgress> RequestDiskFormatProgress() { return {}; }
    virtual bool RequestDiskFormatCancel() { return false; }
    virtual bool RequestDiskRangeOperation(uint32_t operation, uint64_t first, uint64_t count) {
        return false;
    }

    // Ethernet.

    virtual std::vector<DaxMacAddress> GetMacAddrList() { return {}; }
    virtual std::optional<DaxAdapterInfo> GetMiniportAdapterInfo() { return {}; }
    virtual bool ReadorWritePHYSettings(std::span<DaxPhyAccess> accesses) { return false; }
    virtual std::optional<DaxGptpStatus> GetGPTPStatus() { return {}; }
    virtual bool StartDHCPServer(NetworkId network, const DhcpServerRequest& request) { return false; }
    virtual bool StopDHCPServer(NetworkId network) { return false; }
    virtual bool WriteMACsecConfig(const DaxMacsecConfig& config, NetworkId network) { return false; }
    virtual bool EnableDOIPLine(bool on) { return false; }

    // Clocks.

    virtual std::optional<DaxClockTime> GetRTC() { return {}; }
    virtual bool SetRTC(const DaxClockTime& time) { return false; }
    virtual bool SendHWTimeRequest() { return false; }
    virtual std::optional<uint64_t> ReceiveHWTimeResponse(Milliseconds timeout) { return {}; }

    // Commands.

    virtual bool SendRawCmds(const DaxRawCommand& command) { return false; }
    virtual std::optional<std::vector<DaxCommandMessage>> GetCmdMessages() { return {}; }
    virtual bool SendTextApi(std::string_view command) { return false; }
    virtual std::optional<size_t> GetTextApi(std::span<char> text, Milliseconds timeout) { return {}; }
    virtual std::optional<uint8_t> GenericAPISendCommand(GenericApiTarget target, uint8_t command,
                                                         ByteView data) {
        return {};
    }
    virtual std::optional<GenericApiData> GenericAPIReadData(GenericApiTarget target, MutableByteView data) {
        return {};
    }
    virtual std::optional<GenericApiStatus> GenericAPIGetStatus(GenericApiTarget target) { return {}; }
    virtual std::optional<size_t> GetLogDataStream(MutableByteView data) { return {}; }
    virtual bool WriteExtendedValue(ExtendedValueKey key, double value) { return false; }
    virtual std::optional<uint64_t> ReadExtendedValue(ExtendedValueKey key) { return {}; }
    // `value` is the host's and may be null.
    virtual int J2534Cmd(MutableByteView record, uint64_t* value) { return 0; }

    // Peripherals.

    virtual bool RequestEnterSleepMode(uint16_t delay_ms, uint16_t mode) { return false; }
    virtual bool SetBackupPowerEnabled(bool on) { return false; }
    virtual std::optional<bool> GetBackupPowerEnabled() { return {}; }
    virtual std::optional<bool> GetBackupPowerReady() { return {}; }
    virtual bool EnableBusVoltageMonitor(bool on) { return false; }
    virtual std::optional<uint32_t> GetBusVoltage() { return {}; }
    virtual bool RequestSetDravikMiscIO(const MiscIoRequest& request) { return false; }
    virtual bool SetLedProperty(uint32_t led, uint32_t property, uint32_t value) { return false; }
    virtual std::optional<UartWritten> UartWrite(uint32_t port, ByteView data) { return {}; }
    virtual std::optional<size_t> UartRead(uint32_t port, MutableByteView data) { return {}; }
    virtual std::optional<uint32_t> UartGetBaudrate(uint32_t port) { return {}; }
    virtual bool UartSetBaudrate(uint32_t port, uint32_t baud_rate) { return false; }
    virtual bool SetSPIPortKey(uint8_t port, ByteView key) { return false; }
    virtual std::optional<bool> CheckSPIPortKey(uint8_t port) { return {}; }
    virtual bool ClearSPIPortKey(uint8_t port) { return false; }
    virtual std::optional<uint32_t> EnableBitSmash(const BitSmashRequest& request) { return {}; }
    virtual bool DisableBitSmash() { return false; }
    virtual std::optional<uint64_t> GetA2BSequenceChartSize() { return {}; }
    virtual bool ReadA2BSequenceChart(MutableByteView chart) { return false; }
    virtual bool wBMSManagerWriteLock(uint8_t manager, bool lock) { return false; }
    virtual bool wBMSManagerReset(uint8_t manager) { return false; }

    // The library's own services, for code that holds only an object. Their exports need no object.

    virtual std::optional<size_t> FindAllCOMDevices(bool first_only, std::span<uint32_t> ports,
                                                    std::span<uint32_t> serial_numbers) {
        return {};
    }
    virtual bool GetOpenPorts(MutableByteView table) { return false; }
    virtual bool GetErrorInfo(Error code, const ErrorInfoBuffers<char>& buffers) { return false; }
    virtual bool GetErrorInfoW(Error code, const ErrorInfoBuffers<char16_t>& buffers) { return false; }
    virtual int GetDLLVersion() { return 0; }
    virtual LibraryVersion GetDLLVersionEx() { return {}; }
    virtual std::optional<std::string> GetStoredFirmwareInfo(DeviceType type) { return {}; }
    virtual bool SetBootloaderPromptCallback(DaxPromptCallback prompt) { return false; }
    virtual void SetReflashCallback(DaxReflashCallback progress) {}
    virtual bool SetReflashDisplayCallbacks(DaxPromptCallback prompt, DaxReflashCallback progress) {
        return false;
    }
    virtual void ClearReflashDisplayCallbacks() {}

    // What no device does.

    virtual bool SetupISO15765HwSupport() { return false; }
    virtual bool SetupISO15765HwSupportEx() { return false; }
    virtual bool Enable_ISO15765_2_By_Network() { return false; }
    virtual bool SetISO15765_2_FlowCtlID() { return false; }
    virtual bool ScriptReadTxMessage() { return false; }
    virtual bool ScriptWriteTxMessage() { return false; }
    virtual bool ScriptReadRxMessage() { return false; }
    virtual bool ScriptReadISO15765_2_TxMessage() { return false; }
    virtual bool ScriptWriteISO15765_2_TxMessage() { return false; }
    virtual bool ReservedA() { return false; }
    virtual bool ReservedB() { return false; }
    virtual bool ReservedC() { return false; }
    virtual bool ReservedD() { return false; }
    virtual bool ReservedE() { return false; }
};

#pragma GCC diagnostic pop

// What a device object derives from to inherit the "not supported" answers.
using CDaxBaseStub = IDaxBase;

}  // namespace vyrdax
