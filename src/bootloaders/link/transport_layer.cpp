#include "bootloaders/link/transport_layer.h"

namespace vyrdax {

TransactResult CAbstractDravikMendoBootLoaderTransportLayer::Transact(const TxFrame& frame,
                                                                      BootloaderResponse& response,
                                                                      Milliseconds timeout) {
    if (!Send(frame, timeout)) return TransactResult::SendFailed;
    if (Turnaround() > 0ms) SleepFor(Turnaround());

    const Deadline deadline(timeout);
    do {
        const TransactResult result = Receive(response, timeout);
        if (result != TransactResult::NoReply) return result;
    } while (!deadline.Expired());

    // A late reply does not count, but it is taken off the line so that it cannot answer the next request.
    Receive(response, timeout);
    return TransactResult::NoReply;
}

}  // namespace vyrdax
