// The library's services that need no device, as both the exports and the device adapter offer them.
#pragma once

#include "api/objects/operation_types.h"
#include "catalogue/errors.h"

namespace vyrdax {

LibraryVersion GetLibraryVersion();
// For version A.B.C.D: B * 100 + C.
int GetLibraryVersionNumber();

// As much of the table of ports in use as fits.
bool CopyPortsInUse(MutableByteView table);

enum class UnlistedError { Describe, LeaveBuffers };

// Both are false for an unlisted code, a null pointer and a capacity below 1.
bool CopyErrorInfo(Error code, const ErrorInfoBuffers<char>& buffers, UnlistedError unlisted);
bool CopyErrorInfo(Error code, const ErrorInfoBuffers<char16_t>& buffers);

}  // namespace vyrdax
