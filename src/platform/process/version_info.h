// The version information of a program or library file, kept in ELF notes of the owner "vyrdax".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vyrdax {

enum class VersionNote : uint32_t {
    Fixed = 1,         // a FixedFileInfo
    Translations = 2,  // 32-bit entries: the language in the low word, the code page in the high word
    Strings = 3,       // names such as "0409FDE9\FileVersion" and their values, UTF-8, each ended by a NUL
};

// A version has its first two numbers in the high word and the other two in the low word.
struct FixedFileInfo {
    uint32_t signature;
    uint32_t structure_version;
    uint32_t file_version_high, file_version_low;
    uint32_t product_version_high, product_version_low;
    uint32_t flags_mask, flags;
    uint32_t target_system;
    uint32_t file_type, file_subtype;
    uint32_t date_high, date_low;
};
static_assert(sizeof(FixedFileInfo) == 52);

// The language identifier of the user's locale; U.S. English when it is not one we know.
uint16_t UserLanguage();

class CFileVersionInfo {
public:
    // Reads the file that holds this code.
    bool Create();
    // False, and the object is empty, for a file without version information. What the information
    // lacks stays empty. The strings are taken from the translation that suits `language` best.
    bool CreateFromFile(std::string_view path, uint16_t language = UserLanguage());
    void Reset() { *this = CFileVersionInfo(); }

    const FixedFileInfo& Fixed() const { return fixed_; }
    const std::string& ModulePath() const { return module_path_; }
    const std::string& FileDescription() const { return file_description_; }
    const std::string& FileVersion() const { return file_version_; }
    // The product version as four dotted numbers.
    const std::string& VersionText() const { return version_text_; }
    // A number of the file version, the last being 0; 0 beyond the four.
    uint16_t GetVersionPart(unsigned index) const;

    static std::optional<uint32_t> FindTranslation(std::span<const uint32_t> table, uint16_t language,
                                                   bool allow_low_byte);

private:
    FixedFileInfo fixed_{};
    std::string module_path_;
    std::string file_description_;
    std::string file_version_;
    std::string version_text_;
};

}  // namespace vyrdax
