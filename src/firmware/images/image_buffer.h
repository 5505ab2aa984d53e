// A firmware image in memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "catalogue/chips.h"
#include "platform/bytes.h"

namespace vyrdax {

// Copies share the bytes, which live as long as the last of them: an update keeps its images even when
// the host loads another bundle meanwhile.
class ImageBuffer {
public:
    ImageBuffer() = default;
    ImageBuffer(std::shared_ptr<const void> owner, ByteView bytes)
        : owner_(std::move(owner)), bytes_(bytes) {}
    explicit ImageBuffer(Bytes bytes) {
        auto owner = std::make_shared<const Bytes>(std::move(bytes));
        bytes_ = *owner;
        owner_ = std::move(owner);
    }

    ByteView View() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }
    bool Empty() const { return bytes_.empty(); }
    // `count` must not exceed Size().
    ImageBuffer First(size_t count) const { return {owner_, bytes_.first(count)}; }

private:
    std::shared_ptr<const void> owner_;
    ByteView bytes_;
};

// A chip with several images lists them in the order in which they are programmed.
using ChipImageBuffers = std::map<ChipId, std::vector<ImageBuffer>>;

}  // namespace vyrdax
