#include "platform/os/elf_notes.h"

#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <string>

#include "platform/os/file_descriptor.h"
#include "platform/os/files.h"

namespace vyrdax::os {
namespace {

constexpr size_t kMaxSegmentSize = 1 << 20;

bool ReadAt(const FileDescriptor& file, uint64_t offset, MutableByteView buffer) {
    return pread(file.Get(), buffer.data(), buffer.size(), static_cast<off_t>(offset)) == std::ssize(buffer);
}

void CollectNotes(ByteView segment, size_t alignment, std::string_view owner, std::vector<ElfNote>& notes) {
    ByteReader reader(segment);
    const auto align = [&] { reader.Skip(-(segment.size() - reader.Remaining()) % alignment); };
    while (const auto header = reader.Record<ElfW(Nhdr)>()) {
        const auto name = reader.Take(header->n_namesz);
        align();
        const auto data = reader.Take(header->n_descsz);
        align();
        if (data && AsText(*name) == std::string(owner) + '\0') {
            notes.push_back({header->n_type, Bytes(data->begin(), data->end())});
        }
    }
}

}  // namespace

std::vector<ElfNote> ReadElfNotes(std::string_view path, std::string_view owner) {
    const FileDescriptor file(open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    ElfW(Ehdr) header{};
    if (!ReadAt(file, 0, MutableBytesOf(header)) || !AsText(header.e_ident).starts_with(ELFMAG) ||
        header.e_phentsize != sizeof(ElfW(Phdr))) {
        return {};
    }

    std::vector<ElfNote> notes;
    for (size_t i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!ReadAt(file, header.e_phoff + i * sizeof segment, MutableBytesOf(segment))) break;
        if (segment.p_type != PT_NOTE || segment.p_filesz > kMaxSegmentSize) continue;
        Bytes bytes(segment.p_filesz);
        if (ReadAt(file, segment.p_offset, bytes))
            CollectNotes(bytes, segment.p_align == 8 ? 8 : 4, owner, notes);
    }
    return notes;
}

}  // namespace vyrdax::os
