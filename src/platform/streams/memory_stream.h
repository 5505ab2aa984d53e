// A growing buffer that is read, written and positioned like a file. It holds data only while it is open.
#pragma once

#include "platform/streams/stream.h"

namespace vyrdax {

class MemoryFileStream final : public SeekableInputOutputStream {
public:
    bool Open() override;
    void Close() override;
    // Unlike a file's, a short read succeeds.
    bool Read(MutableByteView buffer) override;
    uint64_t Available() override { return data_.size() - position_; }
    bool Flush() override { return open_; }
    bool Write(ByteView bytes) override;
    bool Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t Tell() override { return position_; }

    // Throws as std::vector::reserve does.
    void Reserve(uint64_t bytes) { data_.reserve(bytes); }
    uint64_t GetDataSize() const { return data_.size(); }

private:
    bool open_ = false;
    Bytes data_;
    size_t position_ = 0;  // Never past the end.
};

}  // namespace vyrdax
