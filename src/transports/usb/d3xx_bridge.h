// One opened USB 3 bridge: its library, its handle, and the mutex that serialises the calls on it.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/bytes.h"
#include "transports/usb/bridge_library.h"
#include "transports/usb/d3xx_interface.h"

namespace vyrdax {

struct D3xxTable {
    static constexpr const char* kFileName = d3xx::kLibraryName;
    void Bind(LibraryLoader& loader);

    d3xx::Open* open;
    d3xx::Close* close;
    d3xx::Configure* configure;
    d3xx::CyclePort* cycle_port;
    d3xx::SetPipeTimeout* set_pipe_timeout;
    d3xx::SetStreamMode* set_stream_mode;
    d3xx::ClearStreamMode* clear_stream_mode;
    d3xx::FlushPipe* flush_pipe;
    d3xx::AbortPipe* abort_pipe;
    d3xx::InitOverlapped* init_overlapped;
    d3xx::ReleaseOverlapped* release_overlapped;
    d3xx::StartTransfer* start_read;
    d3xx::StartTransfer* start_write;
    d3xx::GetResult* get_result;
    d3xx::SetGpioDirections* set_gpio_directions;
    d3xx::WriteGpio* write_gpio;
    d3xx::ReadGpio* read_gpio;
};

class D3xxBridge {
public:
    // Null without the library or the bridge.
    static std::unique_ptr<D3xxBridge> Open(const std::string& serial_text);
    ~D3xxBridge();

    // Calls an entry point with the handle.
    template <typename Entry, typename... Arguments>
    d3xx::Status Call(Entry entry, Arguments... arguments) {
        const std::lock_guard lock(mutex_);
        return (*library_.*entry)(handle_, arguments...);
    }

    // The one call that may wait, and so takes no lock.
    d3xx::Status AwaitResult(d3xx::Overlapped& job, uint32_t& count, bool wait) {
        return library_->get_result(handle_, &job, &count, wait);
    }

    // When it fails, nothing is left to release.
    d3xx::Status StartTransfer(d3xx::StartTransfer* D3xxTable::*entry, uint32_t pipe, MutableByteView buffer,
                               d3xx::Overlapped& job);

private:
    D3xxBridge() = default;

    std::unique_ptr<const BridgeLibrary<D3xxTable>> library_ = BridgeLibrary<D3xxTable>::Load();
    d3xx::Handle handle_ = nullptr;
    std::mutex mutex_;
};

}  // namespace vyrdax
