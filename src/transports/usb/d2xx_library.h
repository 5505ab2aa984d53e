// The entry points of the USB 2 bridge's library: the few that carry traffic, and the whole table.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/threads/fork_hooks.h"
#include "transports/usb/bridge_library.h"
#include "transports/usb/d2xx_interface.h"

namespace vyrdax {

struct D2xxTrafficTable {
    static constexpr const char* kFileName = d2xx::kLibraryName;
    void Bind(LibraryLoader& loader);

    d2xx::OpenEx* open_ex;
    d2xx::Close* close;
    d2xx::Read* read;
    d2xx::Write* write;
    d2xx::Purge* purge;
    d2xx::GetQueueStatus* get_queue_status;
    d2xx::GetStatus* get_status;
    d2xx::SetEventNotification* set_event_notification;
    d2xx::SetTimeouts* set_timeouts;
};

// For maintenance. Any thread may call anything; until Load has succeeded every call gives d2xx::kOtherError.
class Ftd2xxLibrary {
public:
    // Needs all 32 entry points. Once loaded, the library stays.
    bool Load();
    bool IsLoaded() const { return table_ != nullptr; }

    // The serial texts of all attached bridges, by index.
    d2xx::Status ListDevices(std::vector<std::string>& serial_texts) const;
    d2xx::Status GetDeviceInfoDetail(uint32_t index, char* serial_text, char* description) const;
    d2xx::Status Open(uint32_t index, d2xx::Handle* handle) const;
    d2xx::Status OpenEx(const char* serial_text, uint32_t flags, d2xx::Handle* handle) const;
    d2xx::Status Close(d2xx::Handle handle) const;
    d2xx::Status CyclePort(d2xx::Handle handle) const;
    d2xx::Status GetDeviceInfo(d2xx::Handle handle, std::string& serial_text) const;
    d2xx::Status EERead(d2xx::Handle handle, d2xx::ProgramData* data) const;
    d2xx::Status EEProgram(d2xx::Handle handle, const d2xx::ProgramData* data) const;
    d2xx::Status GetStatus(d2xx::Handle handle, uint32_t* received, uint32_t* to_transmit,
                           uint32_t* events) const;
    d2xx::Status Read(d2xx::Handle handle, void* buffer, uint32_t size, uint32_t* count) const;
    d2xx::Status Write(d2xx::Handle handle, const void* data, uint32_t size, uint32_t* count) const;
    d2xx::Status SetChars(d2xx::Handle handle, uint8_t event, uint8_t event_on, uint8_t error,
                          uint8_t error_on) const;

private:
    struct Table;

    template <typename Entry, typename... Arguments>
    d2xx::Status Call(Entry entry, Arguments... arguments) const;

    std::mutex loading_;
    std::atomic<const Table*> table_ = nullptr;

    static std::mutex& LoadingMutex();
    static const ForkRegistration kFork;
};

Ftd2xxLibrary& GetFtd2xxLibrary();

}  // namespace vyrdax
