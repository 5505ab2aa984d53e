// The English texts and the severity of every error code that concerns no particular network.
#pragma once

#include <span>

#include "catalogue/error_texts.h"

namespace vyrdax {

struct ErrorRow {
    Error code;
    const char* short_text;
    const char* long_text;  // null: the same as the short text
    Severity severity = Severity::Error;
};

// The rows that a language file may translate, and those that stay English.
std::span<const ErrorRow> TranslatableErrorRows();
std::span<const ErrorRow> FixedErrorRows();

}  // namespace vyrdax
