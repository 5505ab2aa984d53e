// The stand-in for the USB 3 bridge's library. Each pair of pipes is a terminal at D3xxNode.
//
// A read takes its bytes when its result is asked for, which the caller does in the order of their start.
#include <vector>

#include "platform/os/poll.h"
#include "sim/vendor/bridge_port.h"
#include "transports/usb/d3xx_interface.h"

using namespace vyrdax;
using namespace vyrdax::d3xx;
using namespace vyrdax::sim;

namespace {

// The port's mutex guards these.
struct PipeState {
    Milliseconds timeout = kForever;
    uint64_t aborts = 0;
    bool streaming = false;
};

struct Pair {
    os::Waker event;
    PipeState read;
    PipeState write;
    std::unique_ptr<BridgePort> port;
};

struct Bridge {
    std::vector<std::unique_ptr<Pair>> pairs;
    uint32_t gpio_outputs = 0;
    uint32_t gpio_levels = 0;
};

struct Transfer {
    Pair* pair = nullptr;
    PipeState* pipe = nullptr;
    uint64_t aborts = 0;  // of its pipe, when it started
    MutableByteView buffer;
    uint64_t done_at = 0;  // a write: the port's sent_count
    std::optional<TimePoint> times_out;
};

Bridge& BridgeOf(Handle handle) {
    return *static_cast<Bridge*>(handle);
}

Transfer& TransferOf(const Overlapped* job) {
    return *static_cast<Transfer*>(job->state);
}

// Runs `use` with the pipe's port locked.
template <typename Use>
Status WithPipe(Handle handle, uint32_t id, Use use) {
    const bool is_read = id >= kFirstReadPipe;
    const uint32_t index = id - (is_read ? kFirstReadPipe : kFirstWritePipe);
    if (index >= BridgeOf(handle).pairs.size()) return kBridgeFailure;
    Pair& pair = *BridgeOf(handle).pairs[index];
    const std::lock_guard lock(pair.port->mutex);
    if (pair.port->gone) return kBridgeFailure;
    use(pair, is_read ? pair.read : pair.write);
    return kOk;
}

Status StartOn(Handle handle, uint32_t id, MutableByteView buffer, Overlapped* job) {
    const Status status = WithPipe(handle, id, [&](Pair& pair, PipeState& pipe) {
        BridgePort& port = *pair.port;
        if (&pipe == &pair.write) port.Send(buffer);
        TransferOf(job) = {&pair, &pipe, pipe.aborts, buffer, port.sent_count + port.to_send.size()};
        job->event = pair.event.Descriptor().Get();
    });
    return status == kOk ? kPending : status;
}

Status ResultOf(Transfer& transfer, uint32_t& count) {
    BridgePort& port = *transfer.pair->port;
    const bool is_write = transfer.pipe == &transfer.pair->write;
    if (transfer.aborts != transfer.pipe->aborts) return kAborted;
    if (is_write ? port.sent_count >= transfer.done_at : !port.received.empty()) {
        count = is_write ? transfer.buffer.size() : port.Take(transfer.buffer);
        return kOk;
    }
    if (port.gone) return kBridgeFailure;
    if (!is_write) transfer.pair->event.Reset();
    return Now() >= *transfer.times_out ? kTimedOut : kIncomplete;
}

}  // namespace

// Declared by their types first, so that the compiler holds each definition to the interface.
STAND_IN_API Open D3xxOrdinal93;
STAND_IN_API Close D3xxOrdinal2;
STAND_IN_API Configure D3xxOrdinal125;
STAND_IN_API CyclePort D3xxOrdinal120;
STAND_IN_API SetPipeTimeout D3xxOrdinal123;
STAND_IN_API SetStreamMode D3xxOrdinal98;
STAND_IN_API ClearStreamMode D3xxOrdinal99;
STAND_IN_API FlushPipe D3xxOrdinal100;
STAND_IN_API AbortPipe D3xxOrdinal101;
STAND_IN_API InitOverlapped D3xxOrdinal116;
STAND_IN_API ReleaseOverlapped D3xxOrdinal117;
STAND_IN_API StartTransfer D3xxOrdinal95;
STAND_IN_API StartTransfer D3xxOrdinal96;
STAND_IN_API GetResult D3xxOrdinal97;
STAND_IN_API SetGpioDirections D3xxOrdinal127;
STAND_IN_API WriteGpio D3xxOrdinal128;
STAND_IN_API ReadGpio D3xxOrdinal129;

Status D3xxOrdinal93(const char* serial_text, uint32_t flags, Handle* handle) {
    auto bridge = std::make_unique<Bridge>();
    while (auto port = BridgePort::Open(D3xxNode(serial_text, bridge->pairs.size()))) {
        Pair& pair = *bridge->pairs.emplace_back(std::make_unique<Pair>());
        pair.port = std::move(port);
        const std::lock_guard lock(pair.port->mutex);
        pair.port->on_received = [&pair] { pair.event.Wake(); };
    }
    if (flags != kBySerialNumber || bridge->pairs.empty()) return kBridgeFailure;
    *handle = bridge.release();
    return kOk;
}

Status D3xxOrdinal2(Handle handle) {
    delete &BridgeOf(handle);
    return kOk;
}

Status D3xxOrdinal125(Handle /*handle*/, uint32_t setting) {
    return setting == 0 ? kOk : kBridgeFailure;
}

// The device is back at once, but not for this handle.
Status D3xxOrdinal120(Handle handle) {
    return WithPipe(handle, kFirstReadPipe, [](Pair& pair, PipeState&) {
        pair.port->gone = true;
        pair.port->changed.notify_all();
    });
}

Status D3xxOrdinal123(Handle handle, uint32_t pipe, uint32_t ms) {
    return WithPipe(handle, pipe,
                    [&](Pair&, PipeState& state) { state.timeout = ms == 0 ? kForever : Milliseconds(ms); });
}

Status D3xxOrdinal98(Handle handle, bool /*all_write*/, bool /*all_read*/, uint32_t pipe, uint32_t /*size*/) {
    return WithPipe(handle, pipe, [](Pair&, PipeState& state) { state.streaming = true; });
}

Status D3xxOrdinal99(Handle handle, bool /*all_write*/, bool /*all_read*/, uint32_t pipe) {
    return WithPipe(handle, pipe, [](Pair&, PipeState& state) { state.streaming = false; });
}

Status D3xxOrdinal100(Handle handle, uint32_t pipe) {
    return WithPipe(handle, pipe, [](Pair& pair, PipeState&) { pair.port->DiscardInput(); });
}

Status D3xxOrdinal101(Handle handle, uint32_t pipe) {
    return WithPipe(handle, pipe, [](Pair& pair, PipeState& state) {
        ++state.aborts;
        if (&state == &pair.write) pair.port->to_send.clear();
        pair.event.Wake();
        pair.port->changed.notify_all();
    });
}

Status D3xxOrdinal116(Handle /*handle*/, Overlapped* job) {
    *job = {.state = new Transfer};
    return kOk;
}

Status D3xxOrdinal117(Handle /*handle*/, Overlapped* job) {
    delete &TransferOf(job);
    *job = {};
    return kOk;
}

Status D3xxOrdinal95(Handle handle, uint32_t pipe, uint8_t* buffer, uint32_t size, uint32_t* /*count*/,
                     Overlapped* job) {
    return pipe < kFirstReadPipe ? StartOn(handle, pipe, {buffer, size}, job) : kBridgeFailure;
}

// Takes reads only in stream mode.
Status D3xxOrdinal96(Handle handle, uint32_t pipe, uint8_t* buffer, uint32_t size, uint32_t* /*count*/,
                     Overlapped* job) {
    bool streaming = false;
    WithPipe(handle, pipe, [&](Pair&, PipeState& state) { streaming = state.streaming; });
    return pipe >= kFirstReadPipe && streaming ? StartOn(handle, pipe, {buffer, size}, job) : kBridgeFailure;
}

Status D3xxOrdinal97(Handle /*handle*/, Overlapped* job, uint32_t* count, bool wait) {
    Transfer& transfer = TransferOf(job);
    BridgePort& port = *transfer.pair->port;
    std::unique_lock lock(port.mutex);
    if (!transfer.times_out) transfer.times_out = Now() + transfer.pipe->timeout;
    for (;;) {
        const Status status = ResultOf(transfer, *count);
        if (status != kIncomplete || !wait) return status;
        port.changed.wait_until(lock, *transfer.times_out);
    }
}

Status D3xxOrdinal127(Handle handle, uint32_t /*reserved*/, uint32_t outputs) {
    BridgeOf(handle).gpio_outputs = outputs;
    return kOk;
}

Status D3xxOrdinal128(Handle handle, uint32_t mask, uint32_t levels) {
    Bridge& bridge = BridgeOf(handle);
    bridge.gpio_levels = (bridge.gpio_levels & ~mask) | (levels & mask);
    return kOk;
}

// Nothing drives the inputs.
Status D3xxOrdinal129(Handle handle, uint32_t* levels) {
    *levels = BridgeOf(handle).gpio_levels & BridgeOf(handle).gpio_outputs;
    return kOk;
}
