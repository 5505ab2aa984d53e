// A transport layer carries requests to a chip's bootloader and brings back one reply for each. It is used by
// one thread at a time and throws nothing.
#pragma once

#include <cstdint>
#include <string>

#include "bootloaders/link/tx_frames.h"
#include "platform/bytes.h"
#include "platform/clock.h"

namespace vyrdax {

inline constexpr uint8_t kReplyAccepted = 0x77;
inline constexpr uint8_t kReplyRejected = 0x7F;

struct BootloaderResponse {
    uint8_t start = 0;
    uint8_t code = 0;
    uint16_t length = 0;  // of the data, as the reply announced it
    Bytes data;
};

enum class TransactResult : uint32_t { NoReply = 0, Rejected = 1, Accepted = 2, SendFailed = 3 };

class IBootLoaderTransportLayer {
public:
    using TxFrame = DravikBootloaderCommands::CAbstractTxFrame;

    virtual ~IBootLoaderTransportLayer() = default;

    // True when the frame left within the time-out.
    virtual bool Send(const TxFrame& frame, Milliseconds timeout) = 0;
    // A request and its reply. Without a reply this lasts up to twice the time-out.
    virtual TransactResult Transact(const TxFrame& frame, BootloaderResponse& response,
                                    Milliseconds timeout) = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Never SendFailed. With NoReply, `response` stays as it was.
    virtual TransactResult Receive(BootloaderResponse& response, Milliseconds timeout) = 0;
    // Discards pending input, so that the next reply belongs to the next request.
    virtual void Purge() = 0;
    virtual std::string GetInfoText() const { return {}; }
};

// The base of every transport layer: the exchange, in terms of Send and Receive.
class CAbstractDravikMendoBootLoaderTransportLayer : public IBootLoaderTransportLayer {
public:
    // True when the link is known to be gone.
    virtual bool IsCommLost() const { return false; }

    TransactResult Transact(const TxFrame& frame, BootloaderResponse& response, Milliseconds timeout) final;

protected:
    // The pause between a request and the first look for its reply.
    virtual Milliseconds Turnaround() const { return 2ms; }
};

}  // namespace vyrdax
