// Reads a signal of any width out of a payload.
#pragma once

#include <bit>
#include <optional>

#include "messages/numeric/numeric_value.h"

namespace vyrdax {

// Big-endian: bits count from the top of byte 0 and `start_bit` is the field's most significant one.
// Little-endian: they count from the bottom of byte 0 and `start_bit` is its least significant one.
// Nothing for a field that is not 1 to 64 bits wide or does not lie within `data`.
std::optional<NumericValue> ExtractBitField(ByteView data, size_t start_bit, size_t bit_length,
                                            std::endian order, bool is_signed = false);

}  // namespace vyrdax
