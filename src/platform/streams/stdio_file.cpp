#include "platform/streams/stdio_file.h"

#include <cstdio>

namespace vyrdax {

static_assert(sizeof(long) == sizeof(int64_t), "fseek and ftell must carry 64-bit positions");

bool StdioFile::Open(std::string_view path, bool truncate, bool writable) {
    using os::FileAccess;
    const auto open = [&](FileAccess access) {
        return os::OpenFile(path, access, os::FileSharing::DenyWrite);
    };
    Close();
    if (truncate || writable) file_ = open(truncate ? FileAccess::Replace : FileAccess::Update);
    read_only_ = !truncate && !file_;
    if (read_only_) file_ = open(FileAccess::Read);
    return IsOpen();
}

bool StdioFile::CloseFile() {
    position_ = 0;
    direction_ = Direction::None;
    return !file_ || std::fclose(file_.release()) == 0;
}

// The runtime needs a seek between a read and a write, whichever comes first.
bool StdioFile::Turn(Direction direction) {
    if (!file_) return false;
    if (direction_ != Direction::None && direction_ != direction && !Seek(0, SeekOrigin::Current))
        return false;
    direction_ = direction;
    return true;
}

bool StdioFile::Read(MutableByteView buffer, size_t& count) {
    count = 0;
    if (!Turn(Direction::Reading)) return false;
    if (!buffer.empty()) count = std::fread(buffer.data(), 1, buffer.size(), file_.get());
    position_ += static_cast<int64_t>(count);
    return count == buffer.size();
}

bool StdioFile::Write(ByteView bytes, size_t& count) {
    count = 0;
    if (!Turn(Direction::Writing)) return false;
    if (!bytes.empty()) count = std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
    position_ += static_cast<int64_t>(count);
    return count == bytes.size();
}

bool StdioFile::Read(MutableByteView buffer) {
    size_t count = 0;
    return Read(buffer, count);
}

bool StdioFile::Write(ByteView bytes) {
    size_t count = 0;
    return Write(bytes, count);
}

// A seek flushes too, so the error flag is asked as well: bytes lost there are lost for good.
bool StdioFile::Flush() {
    return file_ && std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
}

std::optional<int64_t> StdioFile::Seek(int64_t offset, SeekOrigin origin) {
    constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!file_ || origin > SeekOrigin::End) return std::nullopt;
    if (std::fseek(file_.get(), offset, kOrigins[static_cast<size_t>(origin)]) != 0) return std::nullopt;
    direction_ = Direction::None;
    position_ = std::ftell(file_.get());
    return position_;
}

std::optional<int64_t> StdioFile::SeekSplit(int32_t low, int32_t high, SeekOrigin origin) {
    return Seek(int64_t{high} << 32 | static_cast<uint32_t>(low), origin);
}

int64_t StdioFile::GetSize() {
    if (!file_) return 0;
    const long position = std::ftell(file_.get());
    if (position < 0 || std::fseek(file_.get(), 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(file_.get());
    std::fseek(file_.get(), position, SEEK_SET);
    return std::max(size, 0L);
}

uint32_t StdioFile::GetSizeAndPosition() {
    Seek(0, SeekOrigin::Current);
    return static_cast<uint32_t>(GetSize());
}

std::optional<LocalFileTime> StdioFile::GetFileTime() const {
    return file_ ? os::ModificationTime(*file_) : std::nullopt;
}

}  // namespace vyrdax
