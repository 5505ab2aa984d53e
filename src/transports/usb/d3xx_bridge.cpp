#include "transports/usb/d3xx_bridge.h"

namespace vyrdax {

void D3xxTable::Bind(LibraryLoader& loader) {
    const auto bind = [&](auto& entry, int ordinal) {
        loader.Bind(entry, "D3xxOrdinal" + std::to_string(ordinal));
    };
    bind(open, 93);
    bind(close, 2);
    bind(configure, 125);
    bind(cycle_port, 120);
    bind(set_pipe_timeout, 123);
    bind(set_stream_mode, 98);
    bind(clear_stream_mode, 99);
    bind(flush_pipe, 100);
    bind(abort_pipe, 101);
    bind(init_overlapped, 116);
    bind(release_overlapped, 117);
    bind(start_read, 96);
    bind(start_write, 95);
    bind(get_result, 97);
    bind(set_gpio_directions, 127);
    bind(write_gpio, 128);
    bind(read_gpio, 129);
}

std::unique_ptr<D3xxBridge> D3xxBridge::Open(const std::string& serial_text) {
    std::unique_ptr<D3xxBridge> bridge(new D3xxBridge);
    const D3xxTable* library = bridge->library_.get();
    d3xx::Handle handle = nullptr;
    if (!library || library->open(serial_text.c_str(), d3xx::kBySerialNumber, &handle) != d3xx::kOk)
        return nullptr;
    bridge->handle_ = handle;
    return bridge;
}

D3xxBridge::~D3xxBridge() {
    if (handle_) library_->close(handle_);
}

d3xx::Status D3xxBridge::StartTransfer(d3xx::StartTransfer* D3xxTable::*entry, uint32_t pipe,
                                       MutableByteView buffer, d3xx::Overlapped& job) {
    const std::lock_guard lock(mutex_);
    d3xx::Status status = library_->init_overlapped(handle_, &job);
    if (status != d3xx::kOk) return status;
    status = (*library_.*entry)(handle_, pipe, buffer.data(), buffer.size(), &job.transferred, &job);
    if (status != d3xx::kPending) library_->release_overlapped(handle_, &job);
    return status;
}

}  // namespace vyrdax
