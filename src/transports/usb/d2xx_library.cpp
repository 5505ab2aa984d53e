#include "transports/usb/d2xx_library.h"

#include "platform/no_destructor.h"

namespace vyrdax {
namespace {

using d2xx::Handle;
using d2xx::Status;

using Text = std::array<char, d2xx::kListedTextSize>;

// For devices that are plugged in between the count and the listing.
constexpr size_t kSpareEntries = 30;

// Never called, but a library without them is not a complete one.
constexpr const char* kFurtherEntryPoints[] = {"FT_GetComPortNumber",
                                               "FT_ResetDevice",
                                               "FT_SetLatencyTimer",
                                               "FT_GetLatencyTimer",
                                               "FT_SetUSBParameters",
                                               "FT_ResetPort",
                                               "FT_GetDeviceInfoList",
                                               "FT_GetDriverVersion",
                                               "FT_GetLibraryVersion",
                                               "FT_Rescan",
                                               "FT_Reload",
                                               "FT_ReadEE",
                                               "FT_WriteEE",
                                               "FT_EraseEE"};

}  // namespace

void D2xxTrafficTable::Bind(LibraryLoader& loader) {
    loader.Bind(open_ex, "FT_OpenEx");
    loader.Bind(close, "FT_Close");
    loader.Bind(read, "FT_Read");
    loader.Bind(write, "FT_Write");
    loader.Bind(purge, "FT_Purge");
    loader.Bind(get_queue_status, "FT_GetQueueStatus");
    loader.Bind(get_status, "FT_GetStatus");
    loader.Bind(set_event_notification, "FT_SetEventNotification");
    loader.Bind(set_timeouts, "FT_SetTimeouts");
}

struct Ftd2xxLibrary::Table : D2xxTrafficTable {
    void Bind(LibraryLoader& loader) {
        D2xxTrafficTable::Bind(loader);
        loader.Bind(create_device_info_list, "FT_CreateDeviceInfoList");
        loader.Bind(list_devices, "FT_ListDevices");
        loader.Bind(get_device_info_detail, "FT_GetDeviceInfoDetail");
        loader.Bind(get_device_info, "FT_GetDeviceInfo");
        loader.Bind(open, "FT_Open");
        loader.Bind(cycle_port, "FT_CyclePort");
        loader.Bind(ee_read, "FT_EE_Read");
        loader.Bind(ee_program, "FT_EE_Program");
        loader.Bind(set_chars, "FT_SetChars");
        for (const char* name : kFurtherEntryPoints) loader.GetProcedure(name);
    }

    d2xx::CreateDeviceInfoList* create_device_info_list;
    d2xx::ListDevices* list_devices;
    d2xx::GetDeviceInfoDetail* get_device_info_detail;
    d2xx::GetDeviceInfo* get_device_info;
    d2xx::Open* open;
    d2xx::CyclePort* cycle_port;
    d2xx::EeRead* ee_read;
    d2xx::EeProgram* ee_program;
    d2xx::SetChars* set_chars;
};

bool Ftd2xxLibrary::Load() {
    const std::lock_guard lock(loading_);
    if (!IsLoaded()) table_ = BridgeLibrary<Table>::Load().release();
    return IsLoaded();
}

template <typename Entry, typename... Arguments>
Status Ftd2xxLibrary::Call(Entry entry, Arguments... arguments) const {
    const Table* table = table_;
    return table ? (table->*entry)(arguments...) : d2xx::kOtherError;
}

Status Ftd2xxLibrary::ListDevices(std::vector<std::string>& serial_texts) const {
    serial_texts.clear();
    uint32_t count = 0;
    if (const Status status = Call(&Table::create_device_info_list, &count); status != d2xx::kOk)
        return status;
    std::vector<Text> buffers(count + kSpareEntries);
    std::vector<char*> pointers(buffers.size() + 1);
    std::ranges::transform(buffers, pointers.begin(), [](Text& buffer) { return buffer.data(); });

    const Status status =
        Call(&Table::list_devices, pointers.data(), &count, d2xx::kListAll | d2xx::kBySerialNumber);
    buffers.resize(status == d2xx::kOk ? std::min<size_t>(count, buffers.size()) : 0);
    for (const Text& buffer : buffers) serial_texts.push_back(d2xx::TextOf(buffer));
    return status;
}

Status Ftd2xxLibrary::GetDeviceInfoDetail(uint32_t index, char* serial_text, char* description) const {
    return Call(&Table::get_device_info_detail, index, serial_text, description);
}

Status Ftd2xxLibrary::Open(uint32_t index, Handle* handle) const {
    return Call(&Table::open, index, handle);
}

Status Ftd2xxLibrary::OpenEx(const char* serial_text, uint32_t flags, Handle* handle) const {
    return Call(&Table::open_ex, serial_text, flags, handle);
}

Status Ftd2xxLibrary::Close(Handle handle) const {
    return Call(&Table::close, handle);
}

Status Ftd2xxLibrary::CyclePort(Handle handle) const {
    return Call(&Table::cycle_port, handle);
}

Status Ftd2xxLibrary::GetDeviceInfo(Handle handle, std::string& serial_text) const {
    uint32_t type = 0;
    uint32_t id = 0;
    Text serial{};
    Text description{};
    const Status status =
        Call(&Table::get_device_info, handle, &type, &id, serial.data(), description.data(), nullptr);
    serial_text = d2xx::TextOf(serial);
    return status;
}

Status Ftd2xxLibrary::EERead(Handle handle, d2xx::ProgramData* data) const {
    return Call(&Table::ee_read, handle, data);
}

Status Ftd2xxLibrary::EEProgram(Handle handle, const d2xx::ProgramData* data) const {
    return Call(&Table::ee_program, handle, data);
}

Status Ftd2xxLibrary::GetStatus(Handle handle, uint32_t* received, uint32_t* to_transmit,
                                uint32_t* events) const {
    return Call(&Table::get_status, handle, received, to_transmit, events);
}

Status Ftd2xxLibrary::Read(Handle handle, void* buffer, uint32_t size, uint32_t* count) const {
    return Call(&Table::read, handle, buffer, size, count);
}

Status Ftd2xxLibrary::Write(Handle handle, const void* data, uint32_t size, uint32_t* count) const {
    return Call(&Table::write, handle, data, size, count);
}

Status Ftd2xxLibrary::SetChars(Handle handle, uint8_t event, uint8_t event_on, uint8_t error,
                               uint8_t error_on) const {
    return Call(&Table::set_chars, handle, event, event_on, error, error_on);
}

Ftd2xxLibrary& GetFtd2xxLibrary() {
    static NoDestructor<Ftd2xxLibrary> library;
    return *library;
}

std::mutex& Ftd2xxLibrary::LoadingMutex() {
    return GetFtd2xxLibrary().loading_;
}

// Held while the bridge's library loads.
const ForkRegistration Ftd2xxLibrary::kFork(ForkStage::BridgeLibrary, HoldAroundFork<LoadingMutex>());

}  // namespace vyrdax
