// Language files: UTF-16LE lines of "English text=translation", and the settings "*Language=" and "*Font=".
// An object belongs to one thread.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/networks.h"

namespace vyrdax {

// The key of a text about a network: "DW CAN 01: Bus failure".
std::u16string NetworkTextKey(std::u16string_view text, NetworkId network);

class cvyrLocalizedFile {
public:
    struct Translation {
        std::u16string text;  // the key itself when the file has none
        bool found;
    };

    virtual ~cvyrLocalizedFile() = default;

    // Replaces all entries. False, with nothing changed, when the file cannot be opened.
    bool Load(const std::string& path);

    virtual std::u16string GetString(std::u16string_view key);
    std::u16string GetStringWithId(std::u16string_view key, NetworkId network);
    // GetString without the recording.
    Translation Lookup(std::u16string_view key);
    // Empty beyond the last entry.
    std::u16string TextAt(size_t entry) const;

    // While recording, lookups are noted for a translator's template and missing keys become entries.
    void SetRecording(bool recording) { recording_ = recording; }
    void AddRecord(std::u16string_view key, std::u16string_view text, std::u16string_view marker);
    void ClearRecords();
    // Writes the template; with markers, a marker line follows each text that awaits translation.
    bool SaveRecorded(const std::string& path, bool with_markers) const;

    const std::u16string& Language() const { return language_; }
    const std::u16string& Font() const { return font_; }
    bool IsLoaded() const { return loaded_; }
    size_t EntryCount() const { return texts_.size(); }
    // How many recorded lookups found no translation, and how many lookups met an entry without a text.
    size_t UntranslatedCount() const { return untranslated_count_; }
    size_t EmptyEntryCount() const { return empty_entry_count_; }

private:
    struct Record {
        std::u16string key;
        std::u16string text;
        std::u16string marker;
    };

    void ReadLine(std::u16string_view line);
    void AddEntry(std::u16string_view key, std::u16string_view text);

    std::u16string language_ = u"English";
    std::u16string font_ = u"Times";
    bool loaded_ = false;
    std::vector<std::u16string> texts_;
    std::map<std::u16string, size_t, std::less<>> index_;

    bool recording_ = false;
    std::vector<Record> records_;
    size_t untranslated_count_ = 0;
    size_t empty_entry_count_ = 0;
};

// Answers every key with itself.
class cvyrEmptyLocalizedFile final : public cvyrLocalizedFile {
public:
    std::u16string GetString(std::u16string_view key) override { return std::u16string(key); }
    static std::u16string GetString(const char* ascii_key);
};

}  // namespace vyrdax
