#include "catalogue/error_texts.h"

#include <algorithm>

#include "catalogue/error_description_table.h"
#include "catalogue/error_rows.h"
#include "platform/no_destructor.h"
#include "platform/text/number_text.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

ErrorDescriptionTable& Table() {
    static NoDestructor<ErrorDescriptionTable> table([] {
        ErrorDescriptionTable english;
        english.Load(nullptr);
        return english;
    }());
    return *table;
}

template <typename Translate>
std::optional<ErrorDescription> DescribeRow(std::span<const ErrorRow> rows, Error code, Translate translate) {
    const auto row = std::ranges::find(rows, code, &ErrorRow::code);
    if (row == rows.end()) return std::nullopt;
    return ErrorDescription{
        .short_text = translate(row->short_text),
        .long_text = translate(row->long_text != nullptr ? row->long_text : row->short_text),
        .severity = row->severity};
}

// Returns the length placed.
int32_t CopyOut(std::u16string_view text, char16_t* buffer, int32_t capacity) {
    const size_t length = text.copy(buffer, capacity - 1);
    buffer[length] = u'\0';
    return static_cast<int32_t>(length);
}

}  // namespace

ErrorDescription DescribeError(Error code) {
    if (const auto error = DecodeNetworkErrorCode(code)) {
        std::u16string text;
        Table().GetNetworkErrorText(text, error->network, error->kind);
        return {.short_text = text, .long_text = text};
    }
    const auto translate = [](std::string_view english) { return Table().GetText(english); };
    if (const auto description = DescribeRow(TranslatableErrorRows(), code, translate)) return *description;
    if (const auto description = DescribeRow(FixedErrorRows(), code, Utf8ToWString)) return *description;

    // A translation comes from a file, so it must never reach printf as a format.
    const auto with_code = [&](std::string_view english) {
        return ReplaceAll(translate(english), u"%d", IntToWString(static_cast<int32_t>(code)));
    };
    return {.short_text = with_code(ErrorDescriptionTable::kUnlistedShortText),
            .long_text = with_code(ErrorDescriptionTable::kUnlistedLongText),
            .known = false};
}

int32_t GetErrorInfo(int32_t code, char16_t* short_text, char16_t* long_text, int32_t* short_length,
                     int32_t* long_length, int32_t* severity, int32_t* restart_needed) {
    if (!short_text || !long_text || !short_length || !long_length || !severity || !restart_needed) return 0;
    // Copies, since a host may pass one variable for both lengths.
    const int32_t short_room = *short_length;
    const int32_t long_room = *long_length;
    if (short_room < 1 || long_room < 1) return 0;

    const ErrorDescription description = DescribeError(Error{code});
    *short_length = CopyOut(description.short_text, short_text, short_room);
    *long_length = CopyOut(description.long_text, long_text, long_room);
    *severity = static_cast<int32_t>(description.severity);
    *restart_needed = 0;
    return description.known ? 1 : 0;
}

std::u16string GetDefaultProductName() {
    return Table().GetText(ErrorDescriptionTable::kProductName);
}

void InitErrorDescriptions() {
    InitErrorDescriptionsLocalized(nullptr);
}

void InitErrorDescriptionsLocalized(cvyrLocalizedFile* file) {
    Table().Load(file);
}

}  // namespace vyrdax
