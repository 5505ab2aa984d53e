// The byte-stream interfaces. A stream is made closed, reports failure as false, closes when it is
// destroyed and belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/bytes.h"
#include "platform/os/files.h"

namespace vyrdax {

enum class SeekOrigin : uint32_t { Start = 0, Current = 1, End = 2 };

using os::LocalFileTime;

class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream() = default;

    // False when it is open already.
    virtual bool Open() = 0;
    virtual void Close() = 0;
};

class InputStream : public virtual Stream {
public:
    // Copies what there is, up to the buffer's size. Each class says whether a short read is a success.
    virtual bool Read(MutableByteView buffer) = 0;
    // The bytes between the position and the end.
    virtual uint64_t Available() = 0;
};

class OutputStream : public virtual Stream {
public:
    // False when the stream is closed or what was written could not be passed on.
    virtual bool Flush() = 0;
    // True only when every byte was taken.
    virtual bool Write(ByteView bytes) = 0;
};

class SeekableStream : public virtual Stream {
public:
    // A target before the start or past the end fails, and the position stays.
    virtual bool Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t Tell() = 0;
};

class FileStream : public virtual Stream {
public:
    // Of the last change, in local time.
    virtual std::optional<LocalFileTime> GetFileTime() = 0;
    virtual const std::string& GetPath() = 0;
    virtual int64_t GetSize() = 0;
};

class SeekableInputStream : public InputStream, public virtual SeekableStream {};
class SeekableOutputStream : public OutputStream, public virtual SeekableStream {};
class SeekableInputOutputStream : public SeekableInputStream, public SeekableOutputStream {};
class FileInputStream : public FileStream, public SeekableInputStream {};

// Where a seek leads. A target before the start wraps round, so that one test against the size refuses
// both ends. An unknown origin leads to 0.
uint64_t SeekTarget(int64_t offset, SeekOrigin origin, uint64_t position, uint64_t size);

struct CopySteps {
    bool open_input = false;
    bool open_output = false;
    bool close_input = false;
    bool close_output = false;
};

// Copies all that the input has available. After a failure neither stream is closed.
bool CopyStream(InputStream* input, OutputStream* output, CopySteps steps = {});

}  // namespace vyrdax
