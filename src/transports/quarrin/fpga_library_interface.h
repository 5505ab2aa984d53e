// The entry points of the maker's FPGA library. Nothing links against these: FpgaLibrary binds them by name,
// and the simulator's stand-in defines them. The meaning of the `reserved` arguments is not known.
#pragma once

#include <cstdint>

extern "C" {

// `text` may be null.
using CorvaniProgress = int32_t (*)(void* context, int32_t percent, const char* text);

void CorvaniIOGetVersion(uint32_t* major, uint32_t* minor);

// 1: opened. -1: the library could not load the USB bridge's library. The device id is the serial number.
int32_t Corvani_Open_1(void** handle, uint32_t device_id, uint32_t device_type);
void Corvani_Close(void* handle);

// Above 0 is success.
int32_t Corvani_LoadFPGA_1(void* handle, const uint8_t* image, uint32_t size, uint32_t reserved);
int32_t Corvani_IoControl(void* handle, uint32_t line, uint32_t value, uint32_t reserved);
int32_t Corvani_GetIo(void* handle, uint32_t* word, uint32_t reserved);
void Corvani_SetIo(void* handle, uint32_t word, uint32_t reserved);

// 0 is failure. These open the device themselves.
int32_t Corvani_FlashAceFile_1Ex(uint32_t device_id, CorvaniProgress progress, void* context,
                                 const uint8_t* image, uint32_t size, uint32_t chip_id, uint32_t device_type,
                                 uint32_t is_device_core, uint32_t reserved1, uint32_t reserved2);
int32_t Corvani_FlashAceFile_2Ex(uint32_t device_id, CorvaniProgress progress, void* context,
                                 const char* path, uint32_t chip_id, uint32_t device_type,
                                 uint32_t is_device_core, uint32_t reserved1, uint32_t reserved2);
int32_t Corvani_FlashLegacyBitFile(uint32_t first, uint32_t second);
int32_t Corvani_RemoveLegacyBitFile(uint32_t first, uint32_t second);
}
