// The Mendo chip bootloader protocol to a node on a CAN network: each bootloader frame goes out as one
// ISO 15765-2 message, and each reply comes back as one.
//
// Request: [low byte of the frame id][payload][0x55 when the payload is odd]. Reply: [code][2 bytes that
// are not read][data], where the code 0x77 accepts and anything else rejects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bootloaders/link/transport_layer.h"
#include "protocols/dravik_pipe.h"
#include "protocols/iso15765/channel.h"
#include "transports/transport.h"

namespace vyrdax {

// A node, known by the identifier it announces with.
class CCANBootloadableDevice final : public IBootloadableDevice {
public:
    explicit CCANBootloadableDevice(uint32_t can_id) : can_id_(can_id) {}

    // "CAN 3G Device: " and the identifier in lower-case hexadecimal.
    std::string GetDescription() const override;
    std::string GetSerialNumberText() const override;

    uint32_t GetReceiveId() const { return can_id_; }
    // Requests to a node carry bit 28.
    uint32_t GetTransmitId() const { return can_id_ | kRequestBit; }

    static constexpr uint32_t kRequestBit = 0x10000000;

private:
    uint32_t can_id_;
};

class CDravikMendoBootLoaderCANTransportLayer final : public CAbstractDravikMendoBootLoaderTransportLayer {
public:
    // Both are borrowed. Nothing is opened here.
    CDravikMendoBootLoaderCANTransportLayer(IDravikPipe& pipe, const CCANBootloadableDevice* node);
    ~CDravikMendoBootLoaderCANTransportLayer() override { Close(); }

    bool Send(const TxFrame& frame, Milliseconds timeout) override;
    // False without a node. Takes the identifiers from the node afresh.
    bool Open() override;
    void Close() override { channel_.Close(); }
    TransactResult Receive(BootloaderResponse& response, Milliseconds timeout) override;
    void Purge() override { channel_.Purge(); }

protected:
    Milliseconds Turnaround() const override { return 0ms; }

private:
    const CCANBootloadableDevice* node_;
    CISO15765_2 channel_;
};

// Lists the nodes that answer a query on the pipe's network with a bootloader's announce.
class CCANBootloadableDeviceFinder {
public:
    explicit CCANBootloadableDeviceFinder(IDravikPipe& pipe) : pipe_(pipe) {}

    std::vector<std::unique_ptr<IBootloadableDevice>> Find();

    // A bootloader's answer to the query: [07][F8 and up] from an identifier other than the query's.
    static bool IsBootloaderAnnounce(const DaxMessage& record);

private:
    IDravikPipe& pipe_;
};

// The query that every node answers with an announce: identifier 0x1FFFFFFF, eight bytes FF.
DaxMessage NodeQueryFrame();

}  // namespace vyrdax
