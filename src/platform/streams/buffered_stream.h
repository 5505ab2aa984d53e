// A read-ahead buffer before a file stream, so that reading byte by byte costs a copy and no more.
#pragma once

#include <optional>
#include <string>

#include "platform/streams/stream.h"

namespace vyrdax {

// Borrows the wrapped stream, and opens and closes it. After Close it lets go of it and stays unusable.
class BufferedInputStream : public FileInputStream {
public:
    explicit BufferedInputStream(FileInputStream& wrapped) : wrapped_(&wrapped) {}
    ~BufferedInputStream() override { BufferedInputStream::Close(); }

    bool Open() override;
    void Close() override;
    // A short read fails, as that of a file does.
    bool Read(MutableByteView buffer) override;
    uint64_t Available() override { return wrapped_ ? Unread().size() + wrapped_->Available() : 0; }
    bool Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t Tell() override { return wrapped_ ? wrapped_->Tell() - Unread().size() : 0; }

    // Replaces the buffer's content by the next bytes of the wrapped stream. False at its end.
    bool FillBuffer();
    // Keeps the position. A size of 0 is ignored.
    void SetBufferSize(size_t bytes);

protected:
    FileInputStream* Wrapped() const { return wrapped_; }

private:
    ByteView Unread() const { return ByteView(buffer_).subspan(position_); }
    void DropBuffer();

    FileInputStream* wrapped_;
    size_t capacity_ = 1024;
    Bytes buffer_;  // The bytes just before the wrapped stream's position.
    size_t position_ = 0;
};

class BufferedFileInputStream final : public BufferedInputStream {
public:
    explicit BufferedFileInputStream(FileInputStream& wrapped)
        : BufferedInputStream(wrapped), path_(wrapped.GetPath()) {}

    std::optional<LocalFileTime> GetFileTime() override {
        return Wrapped() ? Wrapped()->GetFileTime() : std::nullopt;
    }
    const std::string& GetPath() override { return path_; }
    int64_t GetSize() override { return Wrapped() ? Wrapped()->GetSize() : 0; }

private:
    std::string path_;  // A copy, so that it can still be asked for after Close.
};

}  // namespace vyrdax
