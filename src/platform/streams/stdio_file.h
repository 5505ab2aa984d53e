// One buffered file of the C runtime, with its position. While it is open, no other StdioFile of any
// process can write the file; while it is open for writing, none can open it at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/streams/stream.h"

namespace vyrdax {

class StdioFile {
public:
    // `truncate` creates or empties the file. Otherwise a `writable` file that cannot be opened for
    // update is opened for reading; IsReadOnly() tells.
    bool Open(std::string_view path, bool truncate, bool writable);
    void Close() { CloseFile(); }
    // False when the last buffered bytes could not be written.
    bool CloseFile();

    bool IsOpen() const { return file_ != nullptr; }
    bool IsReadOnly() const { return read_only_; }

    // True when all bytes were moved; `count` says how many were.
    bool Read(MutableByteView buffer, size_t& count);
    bool Write(ByteView bytes, size_t& count);
    bool Read(MutableByteView buffer);
    bool Write(ByteView bytes);
    bool Flush();

    // The new position; nothing, and no move, on failure.
    std::optional<int64_t> Seek(int64_t offset, SeekOrigin origin);
    std::optional<int64_t> SeekSplit(int32_t low, int32_t high, SeekOrigin origin);
    int64_t Tell() const { return position_; }
    uint32_t GetPosition32() const { return static_cast<uint32_t>(position_); }

    // 0 when closed.
    int64_t GetSize();
    // The size modulo 2^32. Also takes the position anew from the runtime.
    uint32_t GetSizeAndPosition();
    std::optional<LocalFileTime> GetFileTime() const;

private:
    enum class Direction { None, Reading, Writing };

    bool Turn(Direction direction);

    os::BufferedFile file_;
    int64_t position_ = 0;
    bool read_only_ = false;
    Direction direction_ = Direction::None;
};

}  // namespace vyrdax
