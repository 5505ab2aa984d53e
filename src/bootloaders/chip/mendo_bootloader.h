// The chip bootloader of the Mendo protocol, over any transport layer. mendo_bootloader.cpp has the requests,
// mendo_image.cpp the writing of an image.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "bootloaders/bootloader_exception.h"
#include "bootloaders/chip/bootloader.h"
#include "bootloaders/chip/mendo_protocol.h"
#include "bootloaders/chip/version_record.h"
#include "bootloaders/link/transport_layer.h"
#include "firmware/images/qfx_decoder.h"
#include "messages/handshake/xtea.h"

namespace vyrdax {

// A chip's parameter block, field by field.
struct BootloaderParameterRecord {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    std::array<uint8_t, 31> bytes{};  // bytes 8 to 38 of the block
    Bytes rest;

    // By the byte's place in the block.
    uint8_t& At(size_t offset) { return bytes.at(offset - sizeof word0 - sizeof word1); }
};

// Who is told, besides the progress display, how a flash goes. Either may be empty.
struct FlashCallbacks {
    std::function<void(const char16_t* text, uint32_t percent)> status;
    std::function<void(const char* text, bool flag)> text;

    void Status(uint32_t percent) const {
        if (status) status(u"Flashing", percent);
    }
    void Text(const char* message, bool flag) const {
        if (text) text(message, flag);
    }
};

// An image that suits the connected chip, with all that is needed to write it.
struct ChipImage {
    BootloaderVersionRecord version;
    std::vector<QFXRecord> records;
    std::optional<XteaKey> key;  // nothing for a chip that takes its image as it is
};

class CDravikMendoBootLoader : public IBootloader {
public:
    using Transport = CAbstractDravikMendoBootLoaderTransportLayer;
    using ProgressCallback = std::function<void(int32_t percent)>;

    // Throws CBootloaderException without a transport. The sink is borrowed and may be null. A chip that
    // reports an id of its own is addressed by that from then on.
    CDravikMendoBootLoader(std::unique_ptr<Transport> transport,
                           dravik_3g_bootloader_exception_handler_t* sink, ChipId chip_id);
    // Closes a connection that is still open.
    ~CDravikMendoBootLoader() override;

    bool Connect() override;
    bool Disconnect() final;
    bool IsConnected() const final { return connected_; }
    bool Finish() final { return Leave(MendoCommand::Finish); }
    bool ValidateApplication() final;
    bool ReadBlock(Bytes& block) final;
    bool Authenticate() final;
    bool Erase() final;
    bool ReadParameterBlock(Bytes& block) final;
    bool WriteParameterBlock(ByteView block) final;
    bool GetInfo(BootloaderInfo& info) final;
    bool RunApplication() final { return Leave(MendoCommand::RunApplication); }
    void Reserved() final;
    bool SendControlWord(uint16_t value) final;

    // Nothing when the chip rejects the request, or its block is too short for a record.
    std::optional<BootloaderParameterRecord> GetParameterRecord();
    // Bytes 15 to 22 of the block keep the chip's values.
    bool SetParameterRecord(BootloaderParameterRecord record);
    std::optional<BootloaderVersionRecord> GetVersion();
    // Any frame; throws unless the reply has exactly `reply_length` data bytes.
    bool SendFrame(const Transport::TxFrame& frame, size_t reply_length, Milliseconds timeout = 1s);

    // Newer bootloaders can refuse the firmware of a library that is too old for their hardware.
    bool SupportsCompatibilityCheck() const;
    bool CheckCompatibility();
    std::array<uint8_t, 4> GetCompatibilityVersion() const;

    // Images.

    // While on, an image is written only when its version record is the chip's.
    void EnableVersionCheck() { version_check_ = true; }
    void DisableVersionCheck() { version_check_ = false; }
    // The image records at these addresses are left out.
    void AddSkippedAddress(uint32_t address) { skipped_addresses_.insert(address); }
    void ClearSkippedAddresses() { skipped_addresses_.clear(); }

    // Sends nothing. Fails for an image that cannot be read or is for another model or chip, and when the key
    // words are not among the options.
    std::optional<ChipImage> PrepareImage(std::string_view path) const;
    // With the version check on, asks the chip whether the image is of its version.
    bool SuitsChip(const ChipImage& image);
    // Into an erased chip. `callbacks` may be null.
    bool WriteImage(const ChipImage& image, const ProgressCallback& progress,
                    const FlashCallbacks* callbacks);
    // Both of those.
    bool FlashImageFile(std::string_view path, const ProgressCallback& progress,
                        const FlashCallbacks* callbacks = nullptr);
    bool FlashImageFileWithStatus(std::string_view path, const ProgressCallback& progress,
                                  const FlashCallbacks& callbacks) {
        return FlashImageFile(path, progress, &callbacks);
    }
    // Pads `data` with zeros; false, with nothing sent, when it is longer than a sector.
    bool WriteSector(uint32_t address, ByteView data);

    // The keys come from the options: each of these fails when one is missing.
    bool EncipherBlocks(MutableByteView blocks) const;
    std::optional<XteaKey> GetBlockKey() const;
    std::optional<XteaKey> GetFixedKey() const;

    // What the last information request brought. All but the first throw outside a connection.

    std::optional<MajorMinor> GetBootloaderVersion() const;
    ChipId GetReportedChipId() const { return CheckInfoRead().chip_id; }
    uint8_t GetTargetId() const { return CheckInfoRead().target_id; }
    uint32_t GetSectorSize() const;
    uint64_t GetIdentity() const;
    std::array<uint8_t, 2> GetInfoBytes4And5() const { return CheckInfoRead().bytes4_and_5; }
    uint8_t GetInfoByte7() const { return CheckInfoRead().byte7; }
    // Info bytes 8 and 9, then the info word.
    std::array<uint16_t, 3> GetInfoWords() const;
    uint8_t GetInfoByte12() const { return CheckInfoRead().byte12; }
    std::string GetBootloaderVersionText() const;
    std::string GetInfoVersionText() const;
    std::string GetChipIdText() const { return std::to_string(GetReportedChipId()); }

    Transport& GetTransport() const { return *transport_; }
    // A CBootloaderException goes to the sink, where there is one; anything else is shown as a notice.
    void HandleException(const std::exception& error) const;

protected:
    // The two halves of Connect.
    bool OpenLink();
    bool Identify();

private:
    void CheckConnected() const;
    const BootloaderInfo& CheckInfoRead() const;
    static bool CheckTransactResult(TransactResult result);

    DravikBootloaderCommands::CTxDataFrame BuildDataFrame(MendoCommand command, ByteView bytes) const;
    // The reply is left in response_.
    bool Exchange(const Transport::TxFrame& frame, Milliseconds timeout = 1s);
    bool SendCommand(MendoCommand command, size_t reply_length, Milliseconds timeout = 1s);
    bool Leave(MendoCommand command);
    std::optional<ByteView> ReadSector(MendoCommand command);

    const std::unique_ptr<Transport> transport_;
    dravik_3g_bootloader_exception_handler_t* const sink_;
    ChipId chip_id_;
    BootloaderResponse response_;
    bool connected_ = false;

    bool info_read_ = false;  // during this connection
    BootloaderInfo info_;
    uint64_t identity_ = 0;
    uint32_t sector_size_ = 0;

    bool version_check_ = false;
    std::set<uint32_t> skipped_addresses_;
};

inline void ReportBootloaderError(const CDravikMendoBootLoader& bootloader,
                                  const CBootloaderException& error) {
    bootloader.HandleException(error);
}

}  // namespace vyrdax
