// The text of an INI file. Editing an entry leaves every other line as it stands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyrdax {

// Names match in any letter case, and of two entries with one name the first counts.
class IniDocument {
public:
    static constexpr std::string_view kUtf16Mark = "\xFF\xFE";

    // A file that cannot be read is an empty document.
    static IniDocument Load(const std::string& path);
    // Saves the existing file in its own encoding if `edit` returns true.
    static bool Update(const std::string& path, const std::function<bool(IniDocument&)>& edit);

    // Without the blanks and the pair of quotation marks around it.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;

    // False for text that would not be read back as this one entry.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    bool Remove(std::string_view section, std::string_view key);
    void AddSection(std::string_view section);

private:
    struct Line {
        enum class Kind { Heading, Entry, Other } kind = Kind::Other;
        std::string text;
        std::string section;
        std::string key;
        std::string value;

        bool IsEntryOf(std::string_view name) const;
    };

    explicit IniDocument(std::string_view bytes);
    static Line ParseLine(std::string_view text, std::string_view section);
    size_t Find(std::string_view section, std::string_view key) const;
    std::string Encode() const;

    std::string_view mark_;
    std::string_view line_end_ = "\r\n";
    std::vector<Line> lines_;
};

}  // namespace vyrdax
