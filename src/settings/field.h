// One number inside a settings block, and the one reader and writer through which all text goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/bytes.h"

namespace vyrdax {

enum class Storage : uint8_t {
    U8,
    U16,
    I16,
    U32,
    U64,            // only its low half is read
    LowNibble,      // the rest of the byte is kept
    NibbleInAByte,  // the rest of the byte is cleared
};

// The values that a field accepts. An accepted value is cut to the field's width.
struct ValueRule {
    int64_t min = INT32_MIN;
    int64_t max = INT32_MAX;
    uint8_t gaps = 0;           // bit n refuses the value n
    bool text_is_zero = false;  // a text without a number counts as 0
    // A field that reads back as unsigned 16 bits also takes what a negative value reads back as.
    bool reads_unsigned16 = false;

    bool Accepts(int64_t value) const;
};

inline constexpr ValueRule kAnyValue{};
inline constexpr ValueRule kAnyU32{INT32_MIN, UINT32_MAX};
inline constexpr ValueRule kFlagValue{0, 1};

struct Field {
    size_t offset;
    Storage storage;
    ValueRule rule;

    // The offset just past the field.
    size_t End() const;
    // The same field of a record that begins at `record_offset`.
    Field At(size_t record_offset) const { return {record_offset + offset, storage, rule}; }
};

// The leading decimal number, if it fits 32 bits, signed or unsigned. Only the text "0" gives 0, so that a
// text without a number is never taken for one, unless `text_is_zero`.
std::optional<int64_t> ParseDecimalValue(std::string_view text, bool text_is_zero = false);

// Bytes beyond the end of the block read as 0.
int64_t GetRecordField(ByteView block, const Field& field);
// False, and nothing changes, when the value is refused or the block does not hold the field.
bool SetRecordField(MutableByteView block, const Field& field, std::string_view value_text);

}  // namespace vyrdax
