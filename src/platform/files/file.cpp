#include "platform/files/file.h"

#include <array>
#include <concepts>
#include <utility>

#include "platform/files/file_system.h"
#include "platform/files/zip_archive.h"
#include "platform/streams/buffered_stream.h"

namespace vyrdax {
namespace {

std::unique_ptr<MemoryFileStream> OpenMemoryStream(uint64_t reserve) {
    auto stream = std::make_unique<MemoryFileStream>();
    stream->Open();
    stream->Reserve(reserve);
    return stream;
}

}  // namespace

cvyrFile& cvyrFile::operator=(cvyrFile&& other) noexcept {
    if (this == &other) return *this;
    Close();
    wrapped_ = std::move(other.wrapped_);
    stream_ = std::move(other.stream_);
    sides_ = std::exchange(other.sides_, {});
    path_ = std::move(other.path_);
    return *this;
}

template <typename Kind>
bool cvyrFile::Attach(std::unique_ptr<Kind> stream) {
    if (!stream || IsOpen()) return false;
    sides_.input = stream.get();
    if constexpr (std::derived_from<Kind, SeekableInputStream>) sides_.seekable = stream.get();
    if constexpr (std::derived_from<Kind, OutputStream>) sides_.output = stream.get();
    if constexpr (std::derived_from<Kind, FileStream>) sides_.file = stream.get();
    stream_ = std::move(stream);
    return true;
}

bool cvyrFile::AttachInputStream(std::unique_ptr<InputStream> stream) {
    return Attach(std::move(stream));
}
bool cvyrFile::AttachSeekableInputStream(std::unique_ptr<SeekableInputStream> stream) {
    return Attach(std::move(stream));
}
bool cvyrFile::AttachMemoryStream(std::unique_ptr<MemoryFileStream> stream) {
    return Attach(std::move(stream));
}
bool cvyrFile::AttachFileInputStream(std::unique_ptr<FileInputStream> stream) {
    return Attach(std::move(stream));
}
bool cvyrFile::AttachFileInputOutputStream(std::unique_ptr<FileInputOutputStream> stream) {
    return Attach(std::move(stream));
}

bool cvyrFile::AttachOutputStream(OutputStream* stream) {
    if (!stream || IsOpen()) return false;
    sides_.output = stream;
    return true;
}

bool cvyrFile::Open(std::string_view path, bool create, bool read_write, bool unbuffered) {
    if (IsOpen()) return false;
    path_ = path;
    if (read_write) {
        auto stream = std::make_unique<FileInputOutputStream>(path);
        return stream->OpenWithTruncate(create) && Attach(std::move(stream));
    }
    auto stream = std::make_unique<FileInputStreamImpl>(path);
    if (unbuffered) return stream->Open() && Attach(std::move(stream));

    auto buffered = std::make_unique<BufferedFileInputStream>(*stream);
    if (!buffered->Open()) return false;
    wrapped_ = std::move(stream);
    return Attach(std::move(buffered));
}

bool cvyrFile::OpenInMemory(std::string_view path, bool load_from_file) {
    if (IsOpen()) return false;
    path_ = path;
    if (!load_from_file) return CreateInMemory(0);
    if (Open(path, /*create=*/false, /*read_write=*/false, /*unbuffered=*/true) && LoadIntoMemory())
        return true;
    Close();
    return false;
}

bool cvyrFile::CreateInMemory(uint64_t reserve) {
    return !IsOpen() && Attach(OpenMemoryStream(reserve));
}

bool cvyrFile::LoadIntoMemory() {
    if (!sides_.seekable) return false;
    const uint64_t size = sides_.seekable->Available();
    if (size > kMaxWholeFileSize) return false;
    const uint64_t start = sides_.seekable->Tell();
    auto copy = OpenMemoryStream(size);
    if (!CopyStream(sides_.seekable, copy.get()) || sides_.seekable->Tell() - start != size) return false;
    Close();
    return Attach(std::move(copy)) && SetPosition(0);
}

void cvyrFile::Close() {
    sides_ = {};
    stream_.reset();
    wrapped_.reset();
}

int64_t cvyrFile::GetSize() {
    if (sides_.file) return sides_.file->GetSize();
    return sides_.seekable ? static_cast<int64_t>(sides_.seekable->Tell() + sides_.seekable->Available()) : 0;
}

bool cvyrFile::SetPosition(uint64_t position) {
    return sides_.seekable && sides_.seekable->Seek(static_cast<int64_t>(position), SeekOrigin::Start);
}

bool cvyrFile::Read(MutableByteView buffer, size_t& count) {
    if (!sides_.seekable) return false;
    const uint64_t start = sides_.seekable->Tell();
    const bool satisfied = sides_.seekable->Read(buffer);
    count = sides_.seekable->Tell() - start;
    return satisfied;
}

size_t cvyrFile::ReadCount(MutableByteView buffer) {
    size_t count = 0;
    Read(buffer, count);
    return count;
}

bool cvyrFile::ReadAll(Bytes& content) {
    content.clear();
    const auto size = static_cast<uint64_t>(GetSize());
    if (size > kMaxWholeFileSize || !SetPosition(0)) return false;
    content.resize(size);
    if (ReadCount(content) == size) return true;
    content.clear();
    return false;
}

bool cvyrFile::SkipMark() {
    std::array<uint8_t, 2> mark{};
    return sides_.input && sides_.input->Read(mark);
}

bool cvyrFile::Write(ByteView bytes) {
    return sides_.output && sides_.output->Write(bytes);
}

bool cvyrFile::Write(ByteView bytes, size_t& count) {
    if (!sides_.output) return false;
    const bool written = Write(bytes);
    count = written ? bytes.size() : 0;
    return written;
}

bool cvyrFile::Flush() {
    return sides_.output && sides_.output->Flush();
}

bool cvyrFile::UnzipTo(std::string_view folder) {
    Flush();
    const auto archive = ZipArchive::OpenFile(sides_.file ? sides_.file->GetPath() : path_);
    return archive && archive->ExtractTo(folder);
}

}  // namespace vyrdax
