#include "platform/streams/file_streams.h"

namespace vyrdax {

bool FileInputStreamImpl::Open() {
    if (!OpenFile(/*truncate=*/false, /*writable=*/false)) return false;
    size_ = file_.GetSize();
    return true;
}

void FileInputOutputStream::Close() {
    file_.Close();
    size_.reset();
}

bool FileInputOutputStream::Write(ByteView bytes) {
    size_.reset();
    return file_.Write(bytes);
}

int64_t FileInputOutputStream::GetSize() {
    if (!size_ && file_.IsOpen()) size_ = file_.GetSize();
    return size_.value_or(0);
}

}  // namespace vyrdax
