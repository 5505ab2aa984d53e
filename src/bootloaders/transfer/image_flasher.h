// The client of the image-transfer service: erases, writes, validates and commits images while the device's
// application keeps running.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "bootloaders/transfer/response_stream.h"
#include "bootloaders/transfer/transfer_protocol.h"
#include "firmware/display/update_dialog_box.h"
#include "firmware/images/qfx_decoder.h"
#include "messages/wire/commands.h"
#include "transports/transport.h"

namespace vyrdax {

// For one thread. Nothing throws. The owner starts the transport's readers.
class DeviceImageFlasher {
public:
    // Opens the transport, and closes it at the end. Without a dialog, each update shows its own.
    DeviceImageFlasher(cvyrdaxDevice& transport, IUpdateDialogBox* dialog);
    DeviceImageFlasher(const DeviceImageFlasher&) = delete;
    DeviceImageFlasher& operator=(const DeviceImageFlasher&) = delete;
    ~DeviceImageFlasher() { transport_.Close(); }

    // A service from this version on validates and commits images one by one.
    static constexpr uint32_t MinimumValidatingAgentVersion() { return 1; }
    void SetValidateImages(bool validate) { validate_images_ = validate; }
    bool ValidateImages() const { return validate_images_; }
    void SetMaxEraseLength(uint32_t length) { erase_cap_ = length; }

    // One whole image, with texts and progress (image_update.cpp). Committing it is left to the caller.

    // A record's address counts records. Nothing is erased unless all are of one size that a block can have.
    bool UpdateImage(ImageSlot slot, std::string_view name, std::span<const QFXRecord> records);
    // Validates whatever SetValidateImages says.
    bool UpdateImageFromBuffer(ImageSlot slot, std::string_view name, ByteView image);

    // The single requests (image_flasher.cpp).

    // The authenticity handshake. Gives the device's identity.
    std::optional<uint64_t> AuthenticateApplication(uint8_t model_id);
    bool SendHostVersion();
    // A service that answers without a number leaves `version` as it is.
    bool QueryAgentVersion(uint32_t& version);
    bool SetImageVersion(ImageSlot slot, const ChipVersionEntry& version);
    // With a length of 0 the device erases the whole slot, and tells no progress.
    bool EraseImage(ImageSlot slot, uint32_t length, IUpdateDialogBox& dialog);
    bool WriteImageBlock(ImageSlot slot, uint32_t offset, ByteView data);
    bool ValidateImage(ImageSlot slot) { return Run(TransferOperation::Validate, slot, 10s); }
    bool CommitImage(ImageSlot slot) { return Run(TransferOperation::Commit, slot, 1s); }
    bool CommitAll() { return Run(TransferOperation::CommitAll, kAllImages, 10s); }
    bool RunReservedOperation() { return Run(TransferOperation::Reserved, kTransferService, 10s); }
    // The device restarts with what has been committed.
    void EndTransfer();

private:
    // What the responses of one read say together.
    struct Answer {
        bool heard = false;  // there was a response of the service among them
        CommandStatus status = CommandStatus::Busy;
        uint32_t value = 0;
        Bytes data;
    };

    // Each request forgets what has come before it: only what follows can be its answer.
    bool Send(TransferOperation operation, ImageSlot slot, uint32_t value, ByteView payload = {},
              uint32_t offset = 0);
    bool Run(TransferOperation operation, ImageSlot slot, Milliseconds timeout, ByteView payload = {},
             uint32_t offset = 0);

    // Each of these fails when the link does, or when nothing comes before the deadline.
    bool Receive(const Deadline& deadline);
    std::optional<Answer> ReadResponses(const Deadline& deadline);
    // The data of the answer that says done.
    std::optional<Bytes> AwaitDone(Milliseconds timeout);
    bool AwaitErased(ImageSlot slot, uint32_t length, IUpdateDialogBox& dialog);
    // A command of the application's own, and the data of its answer.
    std::optional<Bytes> Ask(Command command, ByteView data = {});

    cvyrdaxDevice& transport_;
    IUpdateDialogBox* const dialog_;
    ResponseStream responses_;
    bool validate_images_ = false;
    uint32_t erase_cap_ = UINT32_MAX;
};

}  // namespace vyrdax
