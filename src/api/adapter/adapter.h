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

    std::mutex staging_mutex_;
    std::vector<DaxMessage> staging_;  // changes places with the driver's receive buffer at each read-out
};

}  // namespace vyrdax
