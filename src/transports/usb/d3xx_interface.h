// What this library asks of libvyrftd3xx.so, the library of the USB 3 bridge: C functions of these types,
// each named "D3xxOrdinal" and the number noted at it.
#pragma once

#include <cstdint>

namespace vyrdax::d3xx {

using Handle = void*;
using Status = uint32_t;

inline constexpr const char* kLibraryName = "libvyrftd3xx.so";

inline constexpr Status kOk = 0;
inline constexpr Status kTimedOut = 19;
inline constexpr Status kAborted = 20;
inline constexpr Status kPending = 24;     // a transfer has been started
inline constexpr Status kIncomplete = 25;  // and is still under way

inline constexpr uint32_t kBySerialNumber = 1;

// Pair N has the pipes kFirstWritePipe + N and kFirstReadPipe + N.
inline constexpr uint32_t kMaxPipePairs = 4;
inline constexpr uint32_t kFirstWritePipe = 0x02;
inline constexpr uint32_t kFirstReadPipe = 0x82;

// One transfer. It and its buffer stay where they are from InitOverlapped to ReleaseOverlapped.
struct Overlapped {
    void* state = nullptr;     // the library's
    int event = -1;            // the library's descriptor, readable when there may be a result
    uint32_t transferred = 0;  // somewhere for the starting call's count to go
};

using Open = Status(const char* serial_text, uint32_t flags, Handle* handle);  // 93
using Close = Status(Handle handle);                                           // 2
using Configure = Status(Handle handle, uint32_t setting);                     // 125
using CyclePort = Status(Handle handle);                                       // 120

// A time-out of 0 is none.
using SetPipeTimeout = Status(Handle handle, uint32_t pipe, uint32_t ms);  // 123
using SetStreamMode = Status(Handle handle, bool all_write, bool all_read, uint32_t pipe,
                             uint32_t size);                                                  // 98
using ClearStreamMode = Status(Handle handle, bool all_write, bool all_read, uint32_t pipe);  // 99
using FlushPipe = Status(Handle handle, uint32_t pipe);                                       // 100
using AbortPipe = Status(Handle handle, uint32_t pipe);                                       // 101

using InitOverlapped = Status(Handle handle, Overlapped* job);     // 116
using ReleaseOverlapped = Status(Handle handle, Overlapped* job);  // 117
using StartTransfer = Status(Handle handle, uint32_t pipe, uint8_t* buffer, uint32_t size, uint32_t* count,
                             Overlapped* job);                                         // 95 writes, 96 reads
using GetResult = Status(Handle handle, Overlapped* job, uint32_t* count, bool wait);  // 97

using SetGpioDirections = Status(Handle handle, uint32_t reserved, uint32_t outputs);  // 127
using WriteGpio = Status(Handle handle, uint32_t mask, uint32_t levels);               // 128
using ReadGpio = Status(Handle handle, uint32_t* levels);                              // 129

}  // namespace vyrdax::d3xx
