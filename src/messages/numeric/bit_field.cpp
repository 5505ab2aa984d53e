#include "messages/numeric/bit_field.h"

namespace vyrdax {

std::optional<NumericValue> ExtractBitField(ByteView data, size_t start_bit, size_t bit_length,
                                            std::endian order, bool is_signed) {
    const size_t bits = data.size() * 8;
    if (bit_length < 1 || bit_length > 64 || start_bit > bits || bit_length > bits - start_bit) {
        return std::nullopt;
    }
    const bool big = order == std::endian::big;
    uint64_t field = 0;
    for (size_t i = 0; i < bit_length; ++i) {
        const size_t bit = start_bit + (big ? i : bit_length - 1 - i);
        field = field << 1 | (data[bit / 8] >> (big ? 7 - bit % 8 : bit % 8) & 1);
    }
    const NumericValue value = NumericValue::FromUInt64(field, true);
    const auto unused = static_cast<unsigned>(64 - bit_length);
    return is_signed ? value << unused >> unused : value;
}

}  // namespace vyrdax
