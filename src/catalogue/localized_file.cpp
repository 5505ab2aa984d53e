#include "catalogue/localized_file.h"

#include "platform/files/file.h"
#include "platform/files/file_system.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

constexpr std::u16string_view kUntranslatedMarker =
    u"************************************************************ TODO";

}  // namespace

std::u16string NetworkTextKey(std::u16string_view text, NetworkId network) {
    return Utf8ToWString(GetGenericNetworkName(network)).append(u": ").append(text);
}

bool cvyrLocalizedFile::Load(const std::string& path) {
    cvyrFile file;
    if (!file.Open(path)) return false;
    texts_.clear();
    index_.clear();
    for (std::u16string line; file.ReadLineW(line);) ReadLine(line);
    loaded_ = true;
    return true;
}

void cvyrLocalizedFile::ReadLine(std::u16string_view line) {
    if (line.empty()) return;
    const auto fields = SplitString(line, u'=');
    if (line.starts_with(u'*')) {
        if (fields.size() != 2) return;
        if (fields[0] == u"*Language") language_ = fields[1];
        if (fields[0] == u"*Font") font_ = fields[1];
    } else if (fields.size() >= 2) {
        AddEntry(fields[0], fields[1]);
    } else {
        texts_.emplace_back();  // counts as an entry, but no lookup finds it
    }
}

void cvyrLocalizedFile::AddEntry(std::u16string_view key, std::u16string_view text) {
    index_[std::u16string(key)] = texts_.size();
    texts_.emplace_back(text);
}

std::u16string cvyrLocalizedFile::TextAt(size_t entry) const {
    return entry < texts_.size() ? texts_[entry] : std::u16string();
}

cvyrLocalizedFile::Translation cvyrLocalizedFile::Lookup(std::u16string_view key) {
    if (const auto entry = index_.find(key); entry != index_.end()) {
        std::u16string text = TextAt(entry->second);
        if (!text.empty()) return {std::move(text), true};
        ++empty_entry_count_;
    }
    if (recording_ && !index_.empty()) AddEntry(key, key);
    return {std::u16string(key), false};
}

std::u16string cvyrLocalizedFile::GetString(std::u16string_view key) {
    const Translation translation = Lookup(key);
    if (recording_) {
        AddRecord(key, translation.text, translation.found ? u"" : kUntranslatedMarker);
        if (!translation.found) ++untranslated_count_;
    }
    return translation.text;
}

std::u16string cvyrLocalizedFile::GetStringWithId(std::u16string_view key, NetworkId network) {
    return GetString(NetworkTextKey(key, network));
}

void cvyrLocalizedFile::AddRecord(std::u16string_view key, std::u16string_view text,
                                  std::u16string_view marker) {
    records_.push_back({std::u16string(key), std::u16string(text), std::u16string(marker)});
}

void cvyrLocalizedFile::ClearRecords() {
    records_.clear();
    untranslated_count_ = 0;
    empty_entry_count_ = 0;
}

bool cvyrLocalizedFile::SaveRecorded(const std::string& path, bool with_markers) const {
    std::u16string lines;
    for (const Record& record : records_) {
        lines += record.key + (record.text.empty() ? u"" : u"=") + record.text + u"\r\n";
        if (with_markers && !record.marker.empty()) lines += record.marker + u"\r\n";
    }
    return WriteWholeFile(path, AsBytes(WStringToUtf16LeBytes(lines)));
}

std::u16string cvyrEmptyLocalizedFile::GetString(const char* ascii_key) {
    return CharsToWString(ascii_key);
}

}  // namespace vyrdax
