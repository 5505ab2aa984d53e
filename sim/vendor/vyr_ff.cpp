// The stand-in for the maker's FPGA library. It passes each call on to a simulated device, and so takes
// images of up to 64 kB.
#include <memory>

#include "platform/files/file_system.h"
#include "platform/os/socket.h"
#include "platform/text/number_parsing.h"
#include "sim/quarrin/fpga_protocol.h"

#pragma GCC visibility push(default)
#include "transports/quarrin/fpga_library_interface.h"

// The major and the minor version; a test may change them.
extern "C" {
uint32_t stand_in_version[2] = {4, 3};
}
#pragma GCC visibility pop

namespace {

using namespace vyrdax;
using sim::FpgaCall;

struct Reply {
    int32_t result = 0;
    uint32_t io_word = 0;
};

Reply Call(uint32_t device_id, FpgaCall call, uint32_t first = 0, uint32_t second = 0, ByteView image = {}) {
    const auto port = ReadWholeTextFile(sim::FpgaPortFile(device_id));
    os::SocketHandle socket(os::SocketType::Udp);
    if (!port || !socket.Connect({os::kLoopback, static_cast<uint16_t>(StringToUInt32(*port))})) return {};

    ByteWriter request;
    request.U8(static_cast<uint8_t>(call)).U32Le(first).U32Le(second).Append(image);
    Reply reply;
    return socket.Request(request.View(), MutableBytesOf(reply)) ? reply : Reply{};
}

// A handle points to the device id. A call without one crashes, as it may in the real library.
uint32_t DeviceOf(void* handle) {
    return *static_cast<uint32_t*>(handle);
}

}  // namespace

void CorvaniIOGetVersion(uint32_t* major, uint32_t* minor) {
    *major = stand_in_version[0];
    *minor = stand_in_version[1];
}

int32_t Corvani_Open_1(void** handle, uint32_t device_id, uint32_t device_type) {
    const int32_t result = Call(device_id, FpgaCall::Open, device_type).result;
    if (result == 1) *handle = new uint32_t(device_id);
    return result;
}

void Corvani_Close(void* handle) {
    delete static_cast<uint32_t*>(handle);
}

int32_t Corvani_LoadFPGA_1(void* handle, const uint8_t* image, uint32_t size, uint32_t /*reserved*/) {
    return Call(DeviceOf(handle), FpgaCall::Load, 0, 0, {image, size}).result;
}

int32_t Corvani_IoControl(void* handle, uint32_t line, uint32_t value, uint32_t /*reserved*/) {
    return Call(DeviceOf(handle), FpgaCall::SetLine, line, value).result;
}

int32_t Corvani_GetIo(void* handle, uint32_t* word, uint32_t /*reserved*/) {
    const Reply reply = Call(DeviceOf(handle), FpgaCall::GetIo);
    *word = reply.io_word;
    return reply.result;
}

void Corvani_SetIo(void* handle, uint32_t word, uint32_t /*reserved*/) {
    Call(DeviceOf(handle), FpgaCall::SetIo, word);
}

int32_t Corvani_FlashAceFile_1Ex(uint32_t device_id, CorvaniProgress progress, void* context,
                                 const uint8_t* image, uint32_t size, uint32_t chip_id, uint32_t device_type,
                                 uint32_t is_device_core, uint32_t /*reserved1*/, uint32_t /*reserved2*/) {
    progress(context, 0, nullptr);
    if (Call(device_id, FpgaCall::Open, device_type).result != 1) return 0;
    for (const int32_t percent : {0, 50, 50}) progress(context, percent, "Programming");
    const int32_t result = Call(device_id, FpgaCall::FlashAce, chip_id, is_device_core, {image, size}).result;
    if (result != 0) progress(context, 100, "Done");
    return result;
}

int32_t Corvani_FlashAceFile_2Ex(uint32_t device_id, CorvaniProgress progress, void* context,
                                 const char* path, uint32_t chip_id, uint32_t device_type,
                                 uint32_t is_device_core, uint32_t reserved1, uint32_t reserved2) {
    const Bytes image = ReadWholeFile(path).value_or(Bytes());
    return Corvani_FlashAceFile_1Ex(device_id, progress, context, image.data(),
                                    static_cast<uint32_t>(image.size()), chip_id, device_type, is_device_core,
                                    reserved1, reserved2);
}

// The two legacy entry points are left out: no simulated device has such a file.
