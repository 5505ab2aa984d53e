#include "firmware/bundle/bundle.h"

#include <mutex>

#include "firmware/bundle/bundle_format.h"
#include "firmware/bundle/bundle_reader.h"
#include "firmware/images/image_table.h"
#include "platform/files/paths.h"
#include "platform/no_destructor.h"
#include "platform/streams/stdio_file.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax {
namespace {

struct LoadedBundle {
    std::mutex mutex;
    std::string version_text;
    BundleCells cells;
};

LoadedBundle& Loaded() {
    static NoDestructor<LoadedBundle> loaded;
    return *loaded;
}

std::mutex& BundleMutex() {
    return Loaded().mutex;
}

// Held for a lookup or a swap, never while a file is read.
const ForkRegistration kFork(ForkStage::FirmwareBundle, HoldAroundFork<BundleMutex>());

class BundleFile : public BundleSource {
public:
    bool Open(std::string_view path) {
        if (!file_.Open(path, false, false)) return false;
        size_ = file_.GetSize();
        return true;
    }

    uint64_t Remaining() const override {
        return static_cast<uint64_t>(std::max<int64_t>(size_ - file_.Tell(), 0));
    }
    bool ReadExact(MutableByteView bytes) override { return file_.Read(bytes); }

private:
    StdioFile file_;
    int64_t size_ = 0;
};

bool OpenByVersion(BundleFile& file, const std::string& version_text) {
    const std::string folder = GetExeDirectory();
    return file.Open(folder + "fw." + version_text + ".bin") || file.Open(folder + "fw.bin");
}

// All at once, so that no reader pairs an image of one bundle with the size of another.
void Commit(const std::string& version_text, BundleCells cells) {
    LoadedBundle& loaded = Loaded();
    const std::lock_guard lock(loaded.mutex);
    loaded.version_text = version_text;
    cells.arrays.merge(loaded.cells.arrays);
    cells.sizes.merge(loaded.cells.sizes);
    cells.versions.merge(loaded.cells.versions);
    std::swap(cells, loaded.cells);
}

template <typename Value>
Value CellOf(const std::map<uint32_t, Value>& cells, std::string_view key) {
    const auto cell = cells.find(BundleKeyHash(key));
    return cell != cells.end() ? cell->second : Value{};
}

}  // namespace

bool LoadFirmwareBinary(std::string& text, FirmwareLoaderStatus& status, FirmwareLoadDetails& details) {
    details.clear();
    BundleFile file;
    if (!(status == FirmwareLoaderStatus::UsePath ? file.Open(text) : OpenByVersion(file, text))) {
        status = FirmwareLoaderStatus::FileNotFound;
        return false;
    }

    BundleReading reading = ReadBundle(file, text, BuiltInBundleTrust());
    if (reading.version_text) {
        text = *reading.version_text;
        Commit(text, std::move(reading.cells));
    }
    status = reading.status;
    details = std::move(reading.details);
    return status == FirmwareLoaderStatus::Ok;
}

void UnloadFirmwareBinary() {
    LoadedBundle& loaded = Loaded();
    const std::lock_guard lock(loaded.mutex);
    std::string().swap(loaded.version_text);  // clearing would keep its memory
    loaded.cells = {};
}

void UnloadFirmwareImages() {
    LoadedBundle& loaded = Loaded();
    const std::lock_guard lock(loaded.mutex);
    loaded.cells = {};
}

std::string GetFirmwareBinaryVersionString() {
    LoadedBundle& loaded = Loaded();
    const std::lock_guard lock(loaded.mutex);
    return loaded.version_text;
}

ImageBuffer GetBundleImage(std::string_view key) {
    LoadedBundle& loaded = Loaded();
    const std::lock_guard lock(loaded.mutex);
    const ImageBuffer block = CellOf(loaded.cells.arrays, key);
    const uint32_t size = CellOf(loaded.cells.sizes, BundleSizeKey(key));
    return size != 0 && size <= block.Size() ? block.First(size) : ImageBuffer();
}

MajorMinor GetBundleImageVersion(std::string_view key) {
    const ImageRow* row = FindImageByKey(key);
    if (row == nullptr || !row->HasVersionKeys()) return {};
    LoadedBundle& loaded = Loaded();
    const std::lock_guard lock(loaded.mutex);
    return {CellOf(loaded.cells.versions, row->version_keys.major_key),
            CellOf(loaded.cells.versions, row->version_keys.minor_key)};
}

}  // namespace vyrdax
