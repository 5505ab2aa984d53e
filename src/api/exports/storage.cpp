// The exports of <vyrdax/storage.h>.
#include "api/exports/call_path.h"

using namespace vyrdax;

int vyrdaxReadSDCard(DaxHandle handle, uint32_t sector, uint8_t* data, uint32_t* length) {
    return data &&
           FetchOrZero(handle, length, &IDaxBase::ReadSDCard, sector, MutableByteView(data, DAX_SECTOR_SIZE));
}

int vyrdaxWriteSDCard(DaxHandle handle, uint32_t sector, const uint8_t* data) {
    return data && Forward(handle, &IDaxBase::WriteSDCard, sector, ByteView(data, DAX_SECTOR_SIZE));
}

int vyrdaxRequestDiskDetails(DaxHandle handle, DaxDiskDetails* details) {
    return Fetch(handle, details, &IDaxBase::RequestDiskDetails);
}

int vyrdaxRequestDiskFormat(DaxHandle handle, const DaxDiskFormat* format) {
    return format && Forward(handle, &IDaxBase::RequestDiskFormat, *format);
}

int vyrdaxRequestDiskFormatProgress(DaxHandle handle, DaxDiskFormatProgress* progress) {
    return Fetch(handle, progress, &IDaxBase::RequestDiskFormatProgress);
}

int vyrdaxRequestDiskFormatCancel(DaxHandle handle) {
    return Forward(handle, &IDaxBase::RequestDiskFormatCancel);
}
