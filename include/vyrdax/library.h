/* What needs no open device: the library's version, its firmware bundle, and names and serial numbers as
 * text. */
#ifndef VYRDAX_LIBRARY_H
#define VYRDAX_LIBRARY_H

#include <vyrdax/device.h>

VYRDAX_BEGIN_DECLS

/* ---- Version ---- */

/* For version A.B.C.D: B * 100 + C. */
VYRDAX_API int vyrdaxGetDLLVersion(void);

/* For version A.B.C.D: A << 16 | B, and C << 16 | D. Either pointer is optional. */
VYRDAX_API void vyrdaxGetDLLVersionEx(uint32_t* most_significant, uint32_t* least_significant);

/* ---- The firmware bundle ----
 *
 * The three functions with a `size` pad their text with zeros to that size. A text that fills the buffer
 * is cut and NOT terminated. */

/* Values of a bundle's load status; vyrdaxFirmwareLoaderErrorCodeToString names the others. */
enum {
    DAX_BUNDLE_OK = 0,
    DAX_BUNDLE_VERSION_MISMATCH = 1,
    DAX_BUNDLE_NOT_FOUND = 2,
    DAX_BUNDLE_USE_PATH = 16 /* on entry only */
};

/* Loads another bundle; its images are used only if its signature verifies. With `status` holding
 * DAX_BUNDLE_USE_PATH, `name` is the file's path. Otherwise it is the expected version, and the file is
 * fw.<name>.bin or fw.bin in $OSTV3_EXE_DIR or beside the program. `messages` receives a line for each
 * finding, and `status` the outcome, whatever the result.
 *
 * The result is 1 only for DAX_BUNDLE_OK. A path is never the bundle's version, so a good bundle that is
 * loaded by its path ends with DAX_BUNDLE_VERSION_MISMATCH. */
VYRDAX_API int vyrdaxLoadFirmwareBinary(const char* name, uint32_t* status, char* messages, size_t size);

/* The text of a load status: 31 characters at most. */
VYRDAX_API int vyrdaxFirmwareLoaderErrorCodeToString(uint32_t status, char* text, size_t size);

/* The version of the bundle that was read last; empty when none was. */
VYRDAX_API int vyrdaxGetFirmwareBinaryVersionString(char* text, size_t size);

enum { DAX_STORED_FIRMWARE_INFO_SIZE = 1024 };

/* The components and image versions that the bundle holds for a model, separated by ", " and terminated.
 * `text` must hold DAX_STORED_FIRMWARE_INFO_SIZE bytes. A model without firmware gives 0 and an empty
 * text. */
VYRDAX_API int vyrdaxGetStoredFirmwareInfo(uint32_t device_type, char* text);

/* ---- Names and serial numbers ---- */

/* Values of `kind`. Any other counts as the first. */
enum {
    DAX_NAME_PRODUCT_AND_SERIAL = 0,
    DAX_NAME_PRODUCT = 1,
    DAX_NAME_CONNECTION = 2, /* product and serial number, then the address of a device on the network */
    DAX_NAME_ADDRESS = 3     /* led by that address */
};

/* APPENDS the device's name ("Unknown" for an unknown model) to the terminated text that `text` already
 * holds, so start with an empty one. The whole is cut to `size` bytes with its terminator. Returns the
 * length of the whole text, 0 on failure. */
VYRDAX_API int vyrdaxGetDeviceName(const DaxDevice* device, char* text, size_t size, uint32_t kind);

/* A serial number as it is printed on the device: six letters and digits, or a decimal number for older
 * devices. The text is cut to `size` bytes with its terminator; 9 bytes always suffice. The two functions
 * do the same. */
VYRDAX_API int vyrdaxSerialNumberToString(uint32_t serial_number, char* text, uint32_t size);
VYRDAX_API int vyrdaxBase36enc(uint32_t serial_number, char* text, uint32_t size);

/* The reverse. The result does not tell whether the text was a serial number. */
VYRDAX_API int vyrdaxSerialNumberFromString(uint32_t* serial_number, const char* text);

VYRDAX_END_DECLS

#endif
