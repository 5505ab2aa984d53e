#include "platform/options/ini_document.h"

#include <algorithm>

#include "platform/os/shared_file.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

std::string_view Unquoted(std::string_view value) {
    const bool quoted =
        value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
    return quoted ? value.substr(1, value.size() - 2) : value;
}

bool FitsOneLine(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == kNotFound;
}

}  // namespace

bool IniDocument::Line::IsEntryOf(std::string_view name) const {
    return kind == Kind::Entry && EqualsNoCase(section, name);
}

IniDocument::IniDocument(std::string_view bytes) {
    for (const std::string_view mark : {kUtf16Mark, kUtf8Mark}) {
        if (bytes.starts_with(mark)) mark_ = mark;
    }
    bytes.remove_prefix(mark_.size());
    std::string text = mark_ == kUtf16Mark ? WStringToUtf8(Utf16BytesToWString(bytes)) : std::string(bytes);
    if (text.find('\n') != kNotFound && text.find('\r') == kNotFound) line_end_ = "\n";

    auto lines = SplitString(text, '\n');
    if (text.ends_with('\n')) lines.pop_back();
    for (std::string& line : lines) {
        if (line.ends_with('\r')) line.pop_back();
        lines_.push_back(ParseLine(line, lines_.empty() ? std::string_view() : lines_.back().section));
    }
}

IniDocument::Line IniDocument::ParseLine(std::string_view text, std::string_view section) {
    Line line{.text = std::string(text), .section = std::string(section)};
    text = Trimmed(text, kBlanks);
    if (text.starts_with('[')) {
        line.kind = Line::Kind::Heading;
        line.section = Trimmed(text.substr(0, text.find(']')).substr(1), kBlanks);
    } else if (const size_t equals = text.find('='); equals != kNotFound && !text.starts_with(';')) {
        line.kind = Line::Kind::Entry;
        line.key = Trimmed(text.substr(0, equals), kBlanks);
        line.value = Unquoted(Trimmed(text.substr(equals + 1), kBlanks));
    }
    return line;
}

std::string IniDocument::Encode() const {
    std::string text;
    for (const Line& line : lines_) text.append(line.text).append(line_end_);
    return std::string(mark_) + (mark_ == kUtf16Mark ? WStringToUtf16LeBytes(Utf8ToWString(text)) : text);
}

IniDocument IniDocument::Load(const std::string& path) {
    return IniDocument(os::ReadSharedFile(path).value_or(""));
}

bool IniDocument::Update(const std::string& path, const std::function<bool(IniDocument&)>& edit) {
    return os::UpdateSharedFile(path, [&](std::string& content) {
        IniDocument document(content);
        if (!edit(document)) return false;
        content = document.Encode();
        return true;
    });
}

size_t IniDocument::Find(std::string_view section, std::string_view key) const {
    const auto matches = [&](const Line& line) {
        return line.IsEntryOf(section) && EqualsNoCase(line.key, key);
    };
    const auto found = std::find_if(lines_.begin(), lines_.end(), matches);
    return found == lines_.end() ? kNotFound : found - lines_.begin();
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const size_t index = Find(section, key);
    if (index == kNotFound) return std::nullopt;
    return lines_[index].value;
}

std::vector<std::string> IniDocument::Sections() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (line.kind == Line::Kind::Heading) names.push_back(line.section);
    }
    return names;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (line.IsEntryOf(section)) names.push_back(line.key);
    }
    return names;
}

void IniDocument::AddSection(std::string_view section) {
    const auto names = Sections();
    if (std::none_of(names.begin(), names.end(), [&](auto& name) { return EqualsNoCase(name, section); })) {
        lines_.push_back(ParseLine('[' + std::string(section) + ']', {}));
    }
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string quote = !value.empty() && kBlanks.find(value.back()) != kNotFound ? "\"" : "";
    Line entry = ParseLine(std::string(key) + '=' + quote + std::string(value) + quote, section);
    if (!FitsOneLine(entry.text) || key.empty() || entry.key != key || !FitsOneLine(section) ||
        ParseLine('[' + std::string(section) + ']', {}).section != section) {
        return false;
    }

    if (const size_t index = Find(section, key); index != kNotFound) {
        lines_[index] = std::move(entry);
        return true;
    }
    AddSection(section);
    const auto last = std::find_if(lines_.rbegin(), lines_.rend(), [&](const Line& line) {
        return line.kind != Line::Kind::Other && EqualsNoCase(line.section, section);
    });
    lines_.insert(last.base(), std::move(entry));
    return true;
}

bool IniDocument::Remove(std::string_view section, std::string_view key) {
    const size_t index = Find(section, key);
    if (index != kNotFound) lines_.erase(lines_.begin() + index);
    return index != kNotFound;
}

}  // namespace vyrdax
