// The library's growable first-in first-out store, of bytes or of fixed-size records.
// It has no lock of its own: every user guards it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "platform/bytes.h"

namespace vyrdax {

// Sizes, indices and counts are in elements.
template <PlainRecord T>
class RecordRing {
public:
    // Size() is 0 when the storage cannot be had; a later Write tries again.
    RecordRing(size_t initial_size, size_t maximum_size) : maximum_size_(maximum_size) {
        Reallocate(initial_size);
    }

    size_t Count() const { return count_; }
    size_t Size() const { return size_; }
    size_t FreeSpace() const { return size_ - count_; }
    bool Empty() const { return count_ == 0; }

    // Appends all of `source`, growing when it must, or nothing.
    bool Write(std::span<const T> source) {
        if (source.size() > FreeSpace() && !Grow(source.size())) return false;
        const size_t at = WriteIndex();
        const size_t first = std::min(source.size(), size_ - at);
        std::copy_n(source.begin(), first, data_.get() + at);
        std::copy(source.begin() + first, source.end(), data_.get());
        count_ += source.size();
        return true;
    }

    // Fills all of `destination` with the oldest elements, or takes nothing.
    bool Read(std::span<T> destination) {
        if (destination.size() > count_) return false;
        CopyOldest(destination);
        AdvanceReadIndex(destination.size());
        return true;
    }

    // Takes as many elements as are stored and fit, and returns their number.
    size_t ReadSome(std::span<T> destination) {
        const size_t count = std::min(destination.size(), count_);
        Read(destination.first(count));
        return count;
    }

    // Reallocates with room for `more` further elements: twice the size, or the size and twice the
    // request where doubling would not do, but never beyond the maximum.
    bool Grow(size_t more) {
        if (more > maximum_size_ || count_ > maximum_size_ - more) return false;
        return Reallocate(std::min(more > size_ ? size_ + 2 * more : 2 * size_, maximum_size_));
    }

    void Clear() { read_index_ = count_ = 0; }

    // For users that fill or use elements in place. Neither moves past what is free or stored.
    void AdvanceWriteIndex(size_t count) { count_ += std::min(count, FreeSpace()); }
    void AdvanceReadIndex(size_t count) {
        count = std::min(count, count_);
        read_index_ = Wrap(read_index_ + count);
        count_ -= count;
    }

    // Null when there is no such element. Growth invalidates these.
    T* Front() { return Empty() ? nullptr : &data_[read_index_]; }
    T* Back() { return Empty() ? nullptr : &data_[Wrap(read_index_ + count_ - 1)]; }
    T* NextFree() { return FreeSpace() == 0 ? nullptr : &data_[WriteIndex()]; }

private:
    size_t Wrap(size_t index) const { return index >= size_ ? index - size_ : index; }
    size_t WriteIndex() const { return Wrap(read_index_ + count_); }

    void CopyOldest(std::span<T> destination) const {
        const size_t first = std::min(destination.size(), size_ - read_index_);
        std::copy_n(data_.get() + read_index_, first, destination.begin());
        std::copy_n(data_.get(), destination.size() - first, destination.begin() + first);
    }

    bool Reallocate(size_t size) {
        std::unique_ptr<T[]> data(new (std::nothrow) T[size]());
        if (!data) return false;
        CopyOldest({data.get(), count_});
        data_ = std::move(data);
        size_ = size;
        read_index_ = 0;
        return true;
    }

    std::unique_ptr<T[]> data_;
    size_t maximum_size_;
    size_t size_ = 0;
    size_t read_index_ = 0;
    size_t count_ = 0;
};

using ByteRingBuffer = RecordRing<uint8_t>;

}  // namespace vyrdax
