#include "tools/firmware/image_builders.h"

#include <minizip/zip.h>

#include <stdexcept>

namespace vyrdax::tools {
namespace {

// What minizip writes to in place of a file. It only ever seeks from the start.
struct MemoryFile {
    Bytes bytes;
    size_t position = 0;
};

zlib_filefunc_def FunctionsOver(MemoryFile& memory) {
    return {
        .zopen_file = [](void* opaque, const char*, int) { return opaque; },
        .zread_file = [](void*, void*, void*, uLong) -> uLong { return 0; },
        .zwrite_file = [](void* opaque, void*, const void* data, uLong size) -> uLong {
            auto& file = *static_cast<MemoryFile*>(opaque);
            file.bytes.resize(std::max(file.bytes.size(), file.position + size));
            file.position += CopyBytes({static_cast<const uint8_t*>(data), size},
                                       MutableByteView(file.bytes).subspan(file.position));
            return size;
        },
        .ztell_file = [](void* opaque,
                         void*) { return static_cast<long>(static_cast<MemoryFile*>(opaque)->position); },
        .zseek_file = [](void* opaque, void*, uLong offset, int origin) -> long {
            static_cast<MemoryFile*>(opaque)->position = offset;
            return origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : -1;
        },
        .zclose_file = [](void*, void*) { return 0; },
        .zerror_file = [](void*, void*) { return 0; },
        .opaque = &memory,
    };
}

bool AddItem(zipFile zip, const ZipItem& item) {
    const zip_fileinfo info{.tmz_date = {.tm_mday = 1, .tm_year = 1980}};
    return zipOpenNewFileInZip(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                               Z_DEFAULT_COMPRESSION) == ZIP_OK &&
           zipWriteInFileInZip(zip, item.content.data(), static_cast<unsigned>(item.content.size())) ==
               ZIP_OK &&
           zipCloseFileInZip(zip) == ZIP_OK;
}

}  // namespace

Bytes BuildQfx(const QFXHeader& header, std::span<const QFXRecord> records) {
    ByteWriter image;
    image.U8(kQfxMarker).U8(header.version.major).U8(header.version.minor);
    image.U8(header.target_id).U8(header.chip_id);
    image.U8(static_cast<uint8_t>(header.header_bytes.size())).Append(header.header_bytes);
    for (const QFXRecord& record : records) {
        image.U8(kQfxMarker).U32Le(record.GetAddress());
        image.U32Le(static_cast<uint32_t>(record.GetData().size())).Append(record.GetData());
    }
    return image.Take();
}

Bytes BuildZip(const std::vector<ZipItem>& items) {
    MemoryFile memory;
    zlib_filefunc_def functions = FunctionsOver(memory);
    zipFile zip = zipOpen2("", APPEND_STATUS_CREATE, nullptr, &functions);
    bool written = zip != nullptr;
    for (const ZipItem& item : items) written = written && AddItem(zip, item);
    if (zipClose(zip, nullptr) != ZIP_OK || !written) throw std::runtime_error("cannot build a zip archive");
    return std::move(memory.bytes);
}

}  // namespace vyrdax::tools
