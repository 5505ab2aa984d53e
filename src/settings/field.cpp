#include "settings/field.h"

#include <array>

#include "platform/text/number_parsing.h"

namespace vyrdax {
namespace {

constexpr uint64_t kNibbleMask = 0x0F;

size_t WidthOf(Storage storage) {
    switch (storage) {
        case Storage::U16:
        case Storage::I16:
            return 2;
        case Storage::U32:
            return 4;
        case Storage::U64:
            return 8;
        default:
            return 1;
    }
}

uint64_t LoadBits(ByteView block, const Field& field) {
    std::array<uint8_t, sizeof(uint64_t)> bytes{};
    CopyBytes(ByteReader(block).Skip(field.offset).Rest(), std::span(bytes).first(WidthOf(field.storage)));
    return *ByteReader(bytes).U64Le();
}

}  // namespace

bool ValueRule::Accepts(int64_t value) const {
    constexpr int64_t kWrap = int64_t{UINT16_MAX} + 1;
    if (reads_unsigned16 && value >= kWrap + min && value < kWrap) value -= kWrap;
    const bool in_gap = value >= 0 && value < 8 && (gaps >> value & 1) != 0;
    return value >= min && value <= max && !in_gap;
}

size_t Field::End() const {
    return offset + WidthOf(storage);
}

std::optional<int64_t> ParseDecimalValue(std::string_view text, bool text_is_zero) {
    const auto number = ParseInteger<int32_t>(text);
    if (number.out_of_range) {
        const auto wider = ParseInteger<uint32_t>(text);
        if (number.value < 0 || wider.out_of_range) return std::nullopt;
        return wider.value;
    }
    if (number.value == 0 && text != "0" && !text_is_zero) return std::nullopt;
    return number.value;
}

int64_t GetRecordField(ByteView block, const Field& field) {
    const uint64_t bits = LoadBits(block, field);
    if (field.storage == Storage::I16) return static_cast<int16_t>(bits);
    return static_cast<uint32_t>(field.storage == Storage::LowNibble ? bits & kNibbleMask : bits);
}

bool SetRecordField(MutableByteView block, const Field& field, std::string_view value_text) {
    const auto value = ParseDecimalValue(value_text, field.rule.text_is_zero);
    if (!value || !field.rule.Accepts(*value) || field.End() > block.size()) return false;

    auto bits = static_cast<uint64_t>(*value);
    if (field.storage == Storage::NibbleInAByte) bits &= kNibbleMask;
    if (field.storage == Storage::LowNibble)
        bits = (bits & kNibbleMask) | (LoadBits(block, field) & ~kNibbleMask);
    CopyBytes(ByteWriter().U64Le(bits).View(), block.subspan(field.offset, WidthOf(field.storage)));
    return true;
}

}  // namespace vyrdax
