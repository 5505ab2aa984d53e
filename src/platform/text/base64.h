// Base64 with the standard alphabet and padding. Text that is not base64 decodes to no bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/text/encoding.h"

namespace vyrdax {

std::string Base64Encode(ByteView bytes);
Bytes Base64Decode(std::string_view text);

inline std::u16string Base64EncodeToWString(ByteView bytes) {
    return CharsToWString(Base64Encode(bytes));
}
inline Bytes Base64DecodeWString(std::u16string_view text) {
    return Base64Decode(WStringToUtf8(text));
}

// The bytes are combined by exclusive or with the repeated key, if there is one. That hides them from
// a glance; it is not encryption.
std::u16string Base64EncodeWithKey(ByteView bytes, std::string_view key);
Bytes Base64DecodeWithKey(std::string_view text, std::string_view key);

}  // namespace vyrdax
