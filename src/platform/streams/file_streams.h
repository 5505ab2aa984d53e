// The streams over files on disk. A read that meets the end of the file delivers what there was and
// fails; callers that need the count compare Tell() before and after.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/streams/stdio_file.h"
#include "platform/streams/stream.h"

namespace vyrdax {

// What the three streams share: a path and the file behind it.
template <typename... Interfaces>
class DiskStream : public Interfaces... {
public:
    explicit DiskStream(std::string_view path) : path_(path) {}

    void Close() override { file_.Close(); }
    std::optional<LocalFileTime> GetFileTime() override { return file_.GetFileTime(); }
    const std::string& GetPath() override { return path_; }

protected:
    bool OpenFile(bool truncate, bool writable) {
        return !file_.IsOpen() && file_.Open(path_, truncate, writable);
    }

    StdioFile file_;

private:
    std::string path_;
};

// Reading and seeking, within the size that the final class reports.
template <typename... Interfaces>
class ReadableDiskStream : public DiskStream<Interfaces...> {
public:
    using DiskStream<Interfaces...>::DiskStream;

    bool Read(MutableByteView buffer) override { return Available() != 0 && this->file_.Read(buffer); }
    uint64_t Available() override { return std::max<int64_t>(this->GetSize() - this->file_.Tell(), 0); }
    uint64_t Tell() override { return this->file_.Tell(); }

    bool Seek(int64_t offset, SeekOrigin origin) override {
        if (!this->file_.IsOpen()) return false;
        const auto size = static_cast<uint64_t>(this->GetSize());
        const uint64_t target = SeekTarget(offset, origin, Tell(), size);
        if (target == Tell()) return true;
        return target <= size && this->file_.Seek(static_cast<int64_t>(target), SeekOrigin::Start);
    }
};

// Read only. The size is taken when the stream is opened.
class FileInputStreamImpl final : public ReadableDiskStream<FileInputStream> {
public:
    using ReadableDiskStream::ReadableDiskStream;

    bool Open() override;
    int64_t GetSize() override { return size_; }

private:
    int64_t size_ = 0;
};

// Write only. Every Open creates or empties the file.
class FileOutputStream final : public DiskStream<FileStream, OutputStream> {
public:
    using DiskStream::DiskStream;

    bool Open() override { return OpenFile(/*truncate=*/true, /*writable=*/true); }
    bool Flush() override { return file_.Flush(); }
    bool Write(ByteView bytes) override { return file_.Write(bytes); }
    int64_t GetSize() override { return file_.GetSize(); }
};

// Read and write. A file that may not be written still opens, and every Write then fails.
class FileInputOutputStream final : public ReadableDiskStream<FileStream, SeekableInputOutputStream> {
public:
    using ReadableDiskStream::ReadableDiskStream;

    bool Open() override { return OpenWithTruncate(false); }
    bool OpenWithTruncate(bool truncate) { return OpenFile(truncate, /*writable=*/true); }
    void Close() override;
    bool Flush() override { return file_.Flush(); }
    bool Write(ByteView bytes) override;
    int64_t GetSize() override;

private:
    std::optional<int64_t> size_;  // Measured on demand, forgotten by a write.
};

}  // namespace vyrdax
