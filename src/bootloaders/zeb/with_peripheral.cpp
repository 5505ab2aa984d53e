#include "bootloaders/zeb/with_peripheral.h"

#include "messages/handshake/challenge_response.h"

namespace vyrdax {
namespace {

using zeb::PeripheralState;

constexpr std::string_view kMain = "dev:ZynqMP - ";
constexpr std::string_view kSam = "dev:SAM - ";
constexpr int kEnterAttempts = 3;
constexpr Milliseconds kRestartTime = 2s;

}  // namespace

bool CZebDeviceMultiApplicationBootloader::RunFlashSequence(FlasherFinderMutex* /*lock*/) {
    if (!OpenTransport("dev:ZynqMP - entering bootloader mode")) return false;
    return std::ranges::all_of(Images(), [&](const auto& image) {
        return image.first == chip::kOrla2Zchip ? UpdateMainProcessor() : UpdatePeripheral(image.first);
    });
}

bool CZebDeviceMultiApplicationBootloader::Reconnect() {
    Engine().Transport().Close();
    SetStatus("Reconnecting to device...");
    const bool found = PollUntil(30s, 1s, [&] {
        auto transport = host_.FindAgain(Facts().record);
        if (!transport || !transport->Open()) return false;
        Engine().ReplaceTransport(std::move(transport));
        return true;
    });
    return found || Fail(kMain, "failed to comm with ZynqMP");
}

bool CZebDeviceMultiApplicationBootloader::UpdateMainProcessor() {
    constexpr ChipId kId = chip::kOrla2Zchip;
    SetStatus(kMain, "Switching to bootloader mode.");
    if (!Engine().EnterBootloaderMode()) return Fail("dev:ZynqMP -failed to enter bootloader mode");
    SetStatus(kMain, "Successfully entered bootloader mode");
    SleepFor(1s);
    if (Engine().InBootloaderMode() && !CheckLink()) return false;

    Dialog().SetProgress(0);
    if (!ReadInfo(" dev:ZynqMP - ") || !VerifyVersion(kId, kMain, "dev:ZynqMP -verified firmware version"))
        return false;
    if (!DownloadAndProgram(kId, {kMain, "dev:ZynqMP - sending firmware", "dev:ZynqMP - flashing FW"}))
        return false;

    SetStatus(kMain, "flashed successfully");
    SleepFor(2s);
    Dialog().SetProgress(100);
    SetStatus(kMain, "switching to application mode");
    Dialog().SetProgress(kProgressBusy);
    if (!Engine().RunApplication()) return Fail(kMain, "failed to switch to application mode");
    return Reconnect();
}

bool CZebDeviceMultiApplicationBootloader::UpdatePeripheral(ChipId chip_id) {
    ZebPeripheral peripheral(Engine(), chip_id);
    SetStatus("dev:SAM -Switching Peripheral to Bootloader  Mode...");
    Dialog().SetProgress(kProgressBusy);
    if (!EnterPeripheralBootloader(peripheral))
        return Dwell(false, "Failed to enter peripheral bootloader", 0);
    Dwell(true, "Successfully entered peripheral bootloader.");

    if (!FlashPeripheral(peripheral, chip_id)) return Dwell(false, "failed to flash peripheral!");

    SetStatus(" dev:SAM - Switching Peripheral to Application Mode...");
    Dialog().SetProgress(kProgressBusy);
    if (!StartPeripheral(peripheral)) return Dwell(false, "Failed to enter peripheral application", 0);
    SleepFor(1s);
    return true;
}

bool CZebDeviceMultiApplicationBootloader::EnterPeripheralBootloader(ZebPeripheral& peripheral) {
    for (int attempt = 0; attempt < kEnterAttempts; ++attempt) {
        PeripheralState state = peripheral.QueryPeripheralState();
        if (state == PeripheralState::Unknown) {
            SleepFor(500ms);
            state = peripheral.QueryPeripheralState();
        }
        if (state == PeripheralState::Unknown) return false;
        if (state == PeripheralState::Bootloader) return true;
        if (!peripheral.EnterBootloader()) continue;
        SleepFor(kRestartTime);
        if (!Reconnect()) return false;
    }
    return false;
}

bool CZebDeviceMultiApplicationBootloader::FlashPeripheral(ZebPeripheral& peripheral, ChipId chip_id) {
    Begin("dev:SAM - Entering peripheral bootloader");
    Engine().ReadReply(100, 1s);  // whatever the restart has left on the link
    const auto info = peripheral.GetInfo();
    if (!info || !peripheral.Authenticate(*info)) return false;

    // Check the image before the erase: a wrong one must not cost the peripheral its firmware.
    Dwell(true, "Loading peripheral firmware");
    const auto records = LoadPeripheralImage(chip_id, info->target_id);
    if (!records) return Dwell(false, "Failed to load peripheral firmware");

    SetStatus(kSam, "Erasing peripheral firmware");
    if (!peripheral.Erase()) return Fail(kSam, "Failed to erase peripheral firmware");
    Dialog().SetProgress(20);
    SetStatus(kSam, "Flashing peripheral firmware");
    if (!WriteRecords(peripheral, *records, info->identity))
        return Dwell(false, "Failed to flash peripheral firmware", kProgressBusy);

    Dialog().SetProgress(93);
    SetStatus(kSam, "Validating firmware...");
    SleepFor(500ms);
    if (!peripheral.Validate()) return Dwell(false, "Failed to validate firmware");
    return Dwell(true, "Firmware validation successful!", 100);
}

std::optional<std::vector<QFXRecord>> CZebDeviceMultiApplicationBootloader::LoadPeripheralImage(
    ChipId chip_id, uint8_t target_id) const {
    // The system monitor's image is the one that is not packed.
    const std::vector<ImageBuffer>& blocks = Images().at(chip_id);
    const ImageBuffer image = chip_id == chip::kOrla2Sysmon && !blocks.empty()
                                  ? blocks.back()
                                  : ImageBuffer(LoadImageBinaries(blocks).value_or(Bytes()));
    CQFXDecoder decoder;
    if (!decoder.Parse(image.View(), /*with_records=*/false) || decoder.GetTargetId() != target_id)
        return std::nullopt;

    const std::vector<QFXRecord>& records = decoder.GetRecordsFromBuffer(image.View(), /*with_records=*/true);
    const auto is_whole = [](const QFXRecord& record) {
        return record.GetData().size() == zeb::kPeripheralRecordSize;
    };
    if (!std::ranges::all_of(records, is_whole)) return std::nullopt;
    return records;
}

bool CZebDeviceMultiApplicationBootloader::WriteRecords(ZebPeripheral& peripheral,
                                                        std::span<const QFXRecord> records,
                                                        uint64_t identity) const {
    const auto words = ReadKeyWords();
    if (!words) return false;
    uint64_t written = 0;
    for (const QFXRecord& record : records) {
        Bytes data = record.GetData();
        XteaEncipher(kXteaCycles, data, IdentityKey(identity, *words));
        if (!peripheral.Write(record.GetAddress(), data)) return false;
        Dialog().SetProgress(static_cast<int32_t>(20 + ++written * 70 / records.size()));
    }
    return true;
}

bool CZebDeviceMultiApplicationBootloader::StartPeripheral(ZebPeripheral& peripheral) {
    const PeripheralState state = peripheral.QueryPeripheralState();
    if (state == PeripheralState::Application) return true;
    if (state != PeripheralState::Bootloader || !peripheral.RunApplication()) return false;
    SleepFor(kRestartTime);
    if (!Reconnect()) return false;
    if (peripheral.QueryPeripheralState() != PeripheralState::Application)
        return Fail(kSam, "Failed to Switch Peripheral to Application Mode");
    return Dwell(true, "Successfully switched Peripheral to Application Mode", 100);
}

bool CZebDeviceMultiApplicationBootloader::Dwell(bool result, std::string_view text,
                                                 std::optional<int32_t> percent) const {
    SetStatus(kSam, text);
    if (percent) Dialog().SetProgress(*percent);
    SleepFor(1s);
    return result;
}

}  // namespace vyrdax
