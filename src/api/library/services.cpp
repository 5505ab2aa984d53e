#include "api/library/services.h"

#include <algorithm>

#include "api/exports/host_buffers.h"
#include "catalogue/error_texts.h"
#include "platform/build_settings.h"
#include "platform/text/encoding.h"
#include "transports/port_registry.h"

namespace vyrdax {
namespace {

// `length` comes in as the capacity and goes out as the bytes written, terminator included.
void CopyErrorText(std::u16string_view text, char* buffer, int32_t& length) {
    const size_t capacity = std::min<int32_t>(length, DAX_MAX_ERROR_TEXT);
    length = static_cast<int32_t>(CopyTerminated(WStringToUtf8(text), {buffer, capacity}) + 1);
}

}  // namespace

LibraryVersion GetLibraryVersion() {
    const auto [major, minor, patch, tweak] = build::kVersion;
    return {uint32_t{major} << 16 | minor, uint32_t{patch} << 16 | tweak};
}

int GetLibraryVersionNumber() {
    return (build::kVersion[1] & 0xFF) * 100 + build::kVersion[2];
}

bool CopyPortsInUse(MutableByteView table) {
    const auto ports = ReadPortsInUse();
    if (ports) CopyBytes(*ports, table);
    return ports.has_value();
}

bool CopyErrorInfo(Error code, const ErrorInfoBuffers<char>& buffers, UnlistedError unlisted) {
    const auto& [short_text, long_text, short_length, long_length, severity, restart_needed] = buffers;
    if (!short_text || !long_text || !short_length || !long_length || !severity || !restart_needed)
        return false;
    if (*short_length < 1 || *long_length < 1) return false;

    const ErrorDescription description = DescribeError(code);
    if (!description.known && unlisted == UnlistedError::LeaveBuffers) return false;

    CopyErrorText(description.long_text, long_text, *long_length);
    CopyErrorText(description.short_text, short_text, *short_length);
    *severity = static_cast<int32_t>(description.severity);
    *restart_needed = 0;
    return description.known;
}

bool CopyErrorInfo(Error code, const ErrorInfoBuffers<char16_t>& buffers) {
    return GetErrorInfo(static_cast<int32_t>(code), buffers.short_text, buffers.long_text,
                        buffers.short_length, buffers.long_length, buffers.severity,
                        buffers.restart_needed) != 0;
}

}  // namespace vyrdax
