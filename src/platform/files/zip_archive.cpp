#include "platform/files/zip_archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <array>

#include "platform/files/file_system.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

// The archive's bytes, presented to minizip as a file.
struct MemorySource {
    ByteView bytes;
    uint64_t position = 0;

    static MemorySource& Of(voidpf self) { return *static_cast<MemorySource*>(self); }

    static uLong Read(voidpf self, voidpf, void* buffer, uLong count) {
        MemorySource& source = Of(self);
        const size_t copied =
            CopyBytes(source.bytes.subspan(source.position), {static_cast<uint8_t*>(buffer), count});
        source.position += copied;
        return copied;
    }

    static long Seek(voidpf self, voidpf, ZPOS64_T offset, int origin) {
        MemorySource& source = Of(self);
        if (origin == ZLIB_FILEFUNC_SEEK_CUR) offset += source.position;
        if (origin == ZLIB_FILEFUNC_SEEK_END) offset += source.bytes.size();
        if (offset > source.bytes.size()) return -1;
        source.position = offset;
        return 0;
    }

    zlib_filefunc64_def Functions() {
        return {
            .zopen64_file = [](voidpf self, const void*, int) { return self; },
            .zread_file = Read,
            .ztell64_file = [](voidpf self, voidpf) -> ZPOS64_T { return Of(self).position; },
            .zseek64_file = Seek,
            .zclose_file = [](voidpf, voidpf) { return 0; },
            // Asked only after a short read, which minizip would otherwise fill up with zeros.
            .zerror_file = [](voidpf, voidpf) { return 1; },
            .opaque = this,
        };
    }
};

class MinizipArchive final : public ZipArchive {
public:
    explicit MinizipArchive(ByteView borrowed) : source_{borrowed} {}
    explicit MinizipArchive(Bytes owned) : owned_(std::move(owned)), source_{owned_} {}

    bool ReadDirectory() {
        zlib_filefunc64_def functions = source_.Functions();
        zip_.reset(unzOpen2_64("", &functions));
        unz_global_info64 directory{};
        if (!zip_ || unzGetGlobalInfo64(zip_.get(), &directory) != UNZ_OK) return false;
        for (uint64_t i = 0; i < directory.number_entry; ++i) {
            const int moved = i == 0 ? unzGoToFirstFile(zip_.get()) : unzGoToNextFile(zip_.get());
            if (moved != UNZ_OK || !AddCurrentEntry()) return false;
        }
        return true;
    }

    const std::vector<Entry>& Entries() const override { return entries_; }

    std::optional<Bytes> Read(size_t index, size_t max_size) override {
        if (index >= entries_.size() || entries_[index].size > max_size || places_[index].encrypted)
            return std::nullopt;
        if (unzGoToFilePos64(zip_.get(), &places_[index].position) != UNZ_OK ||
            unzOpenCurrentFile(zip_.get()) != UNZ_OK) {
            return std::nullopt;
        }
        // Grow with what really comes: a forged size must not cost memory.
        const uint64_t size = entries_[index].size;
        Bytes content;
        std::array<uint8_t, 16384> block;
        int count = 0;
        while (content.size() <= size &&
               (count = unzReadCurrentFile(zip_.get(), block.data(), block.size())) > 0) {
            content.insert(content.end(), block.begin(), block.begin() + count);
        }
        const bool checksum_holds = unzCloseCurrentFile(zip_.get()) == UNZ_OK;
        if (count != 0 || !checksum_holds || content.size() != size) return std::nullopt;
        return content;
    }

private:
    struct Place {
        unz64_file_pos position;
        bool encrypted;
    };
    struct Closer {
        void operator()(unzFile zip) const { unzClose(zip); }
    };

    bool AddCurrentEntry() {
        constexpr uLong kEncryptedFlag = 1;
        unz_file_info64 info{};
        const auto query = [&](char* name, size_t length) {
            return unzGetCurrentFileInfo64(zip_.get(), &info, name, length, nullptr, 0, nullptr, 0) == UNZ_OK;
        };
        if (!query(nullptr, 0)) return false;
        std::string name(info.size_filename, '\0');
        unz64_file_pos position{};
        if (!query(name.data(), name.size()) || unzGetFilePos64(zip_.get(), &position) != UNZ_OK)
            return false;
        entries_.push_back({std::move(name), info.uncompressed_size});
        places_.push_back({position, (info.flag & kEncryptedFlag) != 0});
        return true;
    }

    Bytes owned_;
    MemorySource source_;
    std::unique_ptr<void, Closer> zip_;
    std::vector<Entry> entries_;
    std::vector<Place> places_;
};

template <typename Content>
std::unique_ptr<ZipArchive> OpenArchive(Content content) {
    auto archive = std::make_unique<MinizipArchive>(std::move(content));
    if (!archive->ReadDirectory()) return nullptr;
    return archive;
}

bool StaysInsideFolder(const std::string& name) {
    if (name.empty() || IsAbsolutePath(name) || name.find('\0') != kNotFound) return false;
    const auto components = SplitString(ReplaceChars(name, "\\", '/'), '/');
    return std::find(components.begin(), components.end(), "..") == components.end();
}

}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::OpenMemory(ByteView bytes) {
    return OpenArchive(bytes);
}

std::unique_ptr<ZipArchive> ZipArchive::OpenFile(std::string_view path) {
    auto bytes = ReadWholeFile(path);
    return bytes ? OpenArchive(std::move(*bytes)) : nullptr;
}

bool ZipArchive::ExtractTo(std::string_view folder, size_t max_total_size) {
    size_t allowance = max_total_size;
    const auto extract = [&](size_t index) {
        const Entry& entry = Entries()[index];
        if (!StaysInsideFolder(entry.name) || entry.size > allowance) return false;
        allowance -= entry.size;
        const std::string path = JoinPath(folder.empty() ? "." : folder, entry.name);
        if (IsPathSeparator(path.back())) return CreateFolderTree(path);
        const auto content = Read(index, entry.size);
        return content && CreateFolderTree(GetFolderPart(path)) && WriteWholeFile(path, *content);
    };
    bool complete = true;
    for (size_t index = 0; index < Entries().size(); ++index) {
        if (!extract(index)) complete = false;
    }
    return complete;
}

}  // namespace vyrdax
