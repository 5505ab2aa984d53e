#include "platform/process/version_info.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/build_settings.h"
#include "platform/os/elf_notes.h"
#include "platform/os/paths.h"
#include "platform/os/system.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

constexpr uint16_t kNeutral = 0;
constexpr uint16_t kEnglish = 9;
constexpr uint16_t kUsEnglish = 0x409;

template <typename Data>
struct Note {
    uint32_t owner_size = 7;
    uint32_t data_size = sizeof(Data);
    VersionNote type;
    char owner[8] = "vyrdax";
    Data data;
};

using NoteStrings = std::array<char, 160>;

constexpr NoteStrings OwnStrings() {
    NoteStrings strings{};
    auto end = strings.begin();
    for (const std::string_view text : std::initializer_list<std::string_view>{
             "0409FDE9\\FileVersion", build::kVersionText, "0409FDE9\\FileDescription",
             "vyrdax vehicle-network interface library"}) {
        end = std::copy(text.begin(), text.end(), end) + 1;
    }
    return strings;
}

constexpr uint32_t kOwnVersionHigh = uint32_t{build::kVersion[0]} << 16 | build::kVersion[1];
constexpr uint32_t kOwnVersionLow = uint32_t{build::kVersion[2]} << 16 | build::kVersion[3];

// This library's own information. It stands here so that whatever links the reader also has it.
[[gnu::section(".note.vyrdax"), gnu::used, gnu::aligned(4)]] constexpr struct {
    Note<FixedFileInfo> fixed{.type = VersionNote::Fixed,
                              .data = {.file_version_high = kOwnVersionHigh,
                                       .file_version_low = kOwnVersionLow,
                                       .product_version_high = kOwnVersionHigh,
                                       .product_version_low = kOwnVersionLow}};
    Note<uint32_t> translations{.type = VersionNote::Translations, .data = 65001U << 16 | kUsEnglish};
    Note<NoteStrings> strings{.type = VersionNote::Strings, .data = OwnStrings()};
} kOwnNotes;

ByteView DataOf(const std::vector<os::ElfNote>& notes, VersionNote type) {
    for (const os::ElfNote& note : notes) {
        if (note.type == static_cast<uint32_t>(type)) return note.data;
    }
    return {};
}

std::optional<uint32_t> ChooseTranslation(ByteView bytes, uint16_t language) {
    std::vector<uint32_t> table;
    ByteReader reader(bytes);
    while (const auto entry = reader.Record<uint32_t>()) table.push_back(*entry);
    if (table.empty()) return std::nullopt;
    for (const uint16_t wanted : {language, kNeutral, kEnglish}) {
        if (const auto entry = CFileVersionInfo::FindTranslation(table, wanted, true)) return entry;
    }
    return table.front();
}

std::string FindString(ByteView strings, uint32_t translation, const char* name) {
    const std::string key = Format("%04X%04X\\%s", translation & 0xFFFF, translation >> 16, name);
    const auto fields = SplitString(AsText(strings), '\0');
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (EqualsNoCase(fields[i], key)) return fields[i + 1];
    }
    return {};
}

}  // namespace

uint16_t UserLanguage() {
    constexpr std::pair<std::string_view, uint16_t> kLocales[] = {
        {"en_GB", 0x809}, {"de", 0x407}, {"es", 0x40A}, {"fr", 0x40C},
        {"it", 0x410},    {"ja", 0x411}, {"ko", 0x412}, {"zh", 0x804},
    };
    std::optional<std::string> locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!locale) locale = os::GetEnvironment(variable);
    }
    for (const auto& [prefix, language] : kLocales) {
        if (locale && locale->starts_with(prefix)) return language;
    }
    return kUsEnglish;
}

bool CFileVersionInfo::Create() {
    return CreateFromFile(os::LibraryPath());
}

bool CFileVersionInfo::CreateFromFile(std::string_view path, uint16_t language) {
    const auto notes = os::ReadElfNotes(path, kOwnNotes.fixed.owner);
    Reset();
    if (notes.empty()) return false;
    module_path_ = path;

    if (const ByteView fixed = DataOf(notes, VersionNote::Fixed); fixed.size() == sizeof fixed_) {
        CopyBytes(fixed, MutableBytesOf(fixed_));
        version_text_ =
            Format("%u.%u.%u.%u", fixed_.product_version_high >> 16, fixed_.product_version_high & 0xFFFF,
                   fixed_.product_version_low >> 16, fixed_.product_version_low & 0xFFFF);
    }
    if (const auto translation = ChooseTranslation(DataOf(notes, VersionNote::Translations), language)) {
        const ByteView strings = DataOf(notes, VersionNote::Strings);
        file_version_ = FindString(strings, *translation, "FileVersion");
        file_description_ = FindString(strings, *translation, "FileDescription");
    }
    return true;
}

uint16_t CFileVersionInfo::GetVersionPart(unsigned index) const {
    const uint64_t version = uint64_t{fixed_.file_version_high} << 32 | fixed_.file_version_low;
    return index < 4 ? static_cast<uint16_t>(version >> 16 * index) : 0;
}

std::optional<uint32_t> CFileVersionInfo::FindTranslation(std::span<const uint32_t> table, uint16_t language,
                                                          bool allow_low_byte) {
    for (const uint32_t mask : {0xFFFFU, allow_low_byte ? 0xFFU : 0xFFFFU}) {
        for (const uint32_t entry : table) {
            if ((entry & mask) == (language & mask)) return entry;
        }
    }
    return std::nullopt;
}

}  // namespace vyrdax
