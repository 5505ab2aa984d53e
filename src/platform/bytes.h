// Byte views, and the one bounded reader and writer through which all wire and file formats go.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vyrdax {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;
using MutableByteView = std::span<uint8_t>;

inline ByteView AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <typename T>
concept PlainRecord = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>;

// The bytes of a record whose layout is fixed by the C interface.
template <PlainRecord T>
ByteView BytesOf(const T& record) {
    return {reinterpret_cast<const uint8_t*>(&record), sizeof record};
}

template <PlainRecord T>
MutableByteView MutableBytesOf(T& record) {
    return {reinterpret_cast<uint8_t*>(&record), sizeof record};
}

// Copies as much of `from` as fits and returns the count.
inline size_t CopyBytes(ByteView from, MutableByteView to) {
    const size_t count = std::min(from.size(), to.size());
    std::copy_n(from.begin(), count, to.begin());
    return count;
}

// Reads fields front to back. The first read or skip past the end fails the reader for good, so when
// the last field of a record is present, all before it are.
class ByteReader {
public:
    constexpr explicit ByteReader(ByteView bytes) : rest_(bytes) {}

    constexpr bool Ok() const { return ok_; }
    constexpr size_t Remaining() const { return rest_.size(); }
    constexpr ByteView Rest() const { return rest_; }

    constexpr ByteReader& Skip(size_t count) {
        Take(count);
        return *this;
    }

    constexpr std::optional<ByteView> Take(size_t count) {
        if (!ok_ || count > rest_.size()) {
            ok_ = false;
            rest_ = {};
            return std::nullopt;
        }
        const ByteView taken = rest_.first(count);
        rest_ = rest_.subspan(count);
        return taken;
    }

    constexpr std::optional<uint8_t> U8() { return Integer<uint8_t, false>(); }
    constexpr std::optional<uint16_t> U16Le() { return Integer<uint16_t, false>(); }
    constexpr std::optional<uint32_t> U32Le() { return Integer<uint32_t, false>(); }
    constexpr std::optional<uint64_t> U64Le() { return Integer<uint64_t, false>(); }
    constexpr std::optional<uint16_t> U16Be() { return Integer<uint16_t, true>(); }
    constexpr std::optional<uint32_t> U32Be() { return Integer<uint32_t, true>(); }
    constexpr std::optional<uint64_t> U64Be() { return Integer<uint64_t, true>(); }

    // A whole record or std::array, copied out as it stands.
    template <PlainRecord T>
    std::optional<T> Record() {
        const auto bytes = Take(sizeof(T));
        if (!bytes) return std::nullopt;
        // A copy of a known size, which the compiler makes as a few loads straight from the bytes.
        T record{};
        std::memcpy(&record, bytes->data(), sizeof(T));
        return record;
    }

private:
    template <std::unsigned_integral T, bool kBigEndian>
    constexpr std::optional<T> Integer() {
        const auto bytes = Take(sizeof(T));
        if (!bytes) return std::nullopt;
        uint64_t value = 0;
#pragma GCC unroll 8
        for (size_t i = 0; i < sizeof(T); ++i) {
            value |= uint64_t{(*bytes)[i]} << 8 * (kBigEndian ? sizeof(T) - 1 - i : i);
        }
        return static_cast<T>(value);
    }

    ByteView rest_;
    bool ok_ = true;
};

// Builds a byte string field by field: `ByteWriter().U8(command).U32Le(address).Take()`.
class ByteWriter {
public:
    ByteWriter& U8(uint8_t value) { return Integer(value, 1, false); }
    ByteWriter& U16Le(uint16_t value) { return Integer(value, 2, false); }
    ByteWriter& U32Le(uint32_t value) { return Integer(value, 4, false); }
    ByteWriter& U64Le(uint64_t value) { return Integer(value, 8, false); }
    ByteWriter& U16Be(uint16_t value) { return Integer(value, 2, true); }
    ByteWriter& U32Be(uint32_t value) { return Integer(value, 4, true); }
    ByteWriter& U64Be(uint64_t value) { return Integer(value, 8, true); }

    ByteWriter& Append(ByteView bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    ByteWriter& Fill(size_t count, uint8_t value = 0) {
        bytes_.insert(bytes_.end(), count, value);
        return *this;
    }

    size_t Size() const { return bytes_.size(); }
    ByteView View() const { return bytes_; }
    Bytes Take() { return std::move(bytes_); }

private:
    ByteWriter& Integer(uint64_t value, size_t width, bool big_endian) {
        for (size_t i = 0; i < width; ++i) {
            bytes_.push_back(static_cast<uint8_t>(value >> 8 * (big_endian ? width - 1 - i : i)));
        }
        return *this;
    }

    Bytes bytes_;
};

}  // namespace vyrdax
