// A short list held in place, for the cells of constant tables.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

namespace vyrdax {

template <typename T, size_t kCapacity>
class InlineList {
public:
    constexpr InlineList() = default;
    // In a constant, too many items do not compile.
    constexpr InlineList(std::initializer_list<T> items) {
        for (const T& item : items) items_.at(size_++) = item;
    }

    constexpr const T* begin() const { return items_.data(); }
    constexpr const T* end() const { return items_.data() + size_; }
    constexpr size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr const T& operator[](size_t index) const { return items_[index]; }

private:
    std::array<T, kCapacity> items_{};
    size_t size_ = 0;
};

}  // namespace vyrdax
