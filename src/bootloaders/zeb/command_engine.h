// The commands of a Zeb device's bootloader mode, which runs over the link that otherwise carries its
// traffic.
#pragma once

#include <memory>
#include <optional>

#include "bootloaders/zeb/zeb_protocol.h"
#include "firmware/display/update_dialog_box.h"
#include "platform/clock.h"
#include "transports/transport.h"

namespace vyrdax {

// For one thread. Nothing throws: a command fails unless its reply has exactly the expected length and
// accepts it.
class ZebCommandEngine {
public:
    struct Info {
        uint64_t identity = 0;
        ChipId chip_id = 0;  // the one that this bootloader serves
    };

    // Both are borrowed.
    ZebCommandEngine(cvyrdaxDevice& transport, IUpdateDialogBox& dialog)
        : transport_(&transport), dialog_(dialog) {}
    ~ZebCommandEngine() { transport_->Close(); }

    // The link.

    cvyrdaxDevice& Transport() const { return *transport_; }
    // Goes on over this transport, and owns it.
    void ReplaceTransport(std::unique_ptr<cvyrdaxDevice> transport);
    bool StartTransportReader();
    void StopTransportReader();
    // Stops the reader, closes the transport and forgets the mode.
    void Close();
    static bool IsReady() { return true; }

    // Writes the bytes as they stand.
    bool SendCommand(ByteView bytes);
    // All that has come once there are `size` bytes, which may be more; fewer after a time-out or a failure.
    Bytes ReadReply(size_t size, Milliseconds timeout);
    // Sends a command in the framing of the mode. Nothing when it could not be written.
    std::optional<Bytes> SendAndRead(zeb::Code code, ByteView parameters, size_t reply_size,
                                     Milliseconds timeout);
    std::optional<Bytes> Transact(zeb::Code code, ByteView parameters, Milliseconds timeout);

    // The commands.

    // True also when the device does not confirm: an older one takes its commands without the prefix.
    bool EnterBootloaderMode();
    bool InBootloaderMode() const { return bootloader_mode_; }
    bool SanityCheck();
    std::optional<Info> GetInfo();
    bool CheckVersion(MajorMinor version);
    bool Authenticate(uint64_t identity, uint8_t model_id);
    // The whole download, with its progress. The firmware ends with its checksum.
    bool SendFirmware(ByteView firmware, ChipId chip_id, bool pause_after_chunks);
    // Only a device with several processors is told which one is meant.
    bool ProgramFlash(std::optional<ChipId> chip_id);
    bool WaitForProgramming(size_t length);
    bool RunApplication();

private:
    // One wait for what comes before `deadline`, and one read of it; nothing once the link has failed.
    std::optional<size_t> ReadSome(MutableByteView buffer, const Deadline& deadline);
    // Whether what comes within the time-out ends with the mode reply. The device takes the command to enter
    // while its application still runs, and sends that application's output to every stream that it has
    // through the device service: while another host keeps its traffic on, records and heartbeats may come
    // first, and the reply itself may come in pieces. Once the mode runs, it sends only replies.
    bool AwaitModeReply(Milliseconds timeout);
    bool Send(zeb::Code code, ByteView parameters = {});
    // The reply's bytes behind its status.
    std::optional<Bytes> Request(zeb::Code code, ByteView parameters, size_t reply_size,
                                 Milliseconds timeout);
    bool Acknowledged(zeb::Code code, ByteView parameters, Milliseconds timeout);
    std::optional<uint32_t> ReadLength(zeb::Code code, Milliseconds timeout);

    bool BeginDownload();
    bool SendChunks(ByteView firmware, bool acknowledged, bool pause);
    bool EndDownload();
    bool CheckDownloadedLength(size_t length);
    bool VerifyChecksum(ByteView checksum);

    cvyrdaxDevice* transport_;
    std::unique_ptr<cvyrdaxDevice> owned_transport_;
    IUpdateDialogBox& dialog_;
    bool bootloader_mode_ = false;
};

}  // namespace vyrdax
