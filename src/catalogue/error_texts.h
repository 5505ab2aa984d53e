// What a host shows for an error code. Any thread may ask.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/errors.h"

namespace vyrdax {

class cvyrLocalizedFile;

enum class Severity : int32_t { Error = 16, Warning = 48, Information = 64 };

struct ErrorDescription {
    std::u16string short_text;
    std::u16string long_text;
    Severity severity = Severity::Error;
    bool known = true;  // false for an unlisted code, whose texts say so
};

ErrorDescription DescribeError(Error code);

// DescribeError for the C interface; returns 1 for a known code, else 0. Each length comes in as the capacity
// of its buffer, terminator included, and goes out as the length of the text placed, which is cut to fit.
// With a null pointer or a capacity below 1 nothing is written and the result is 0.
int32_t GetErrorInfo(int32_t code, char16_t* short_text, char16_t* long_text, int32_t* short_length,
                     int32_t* long_length, int32_t* severity, int32_t* restart_needed);

// What a device is called while nothing tells its model.
std::u16string GetDefaultProductName();

// Fills the process-wide texts in English, unless they are filled.
void InitErrorDescriptions();
// With a file, fills them anew from its translations; the file is not kept. With null, as above.
// No other thread may be asking for a text during such a refill.
void InitErrorDescriptionsLocalized(cvyrLocalizedFile* file);

}  // namespace vyrdax
