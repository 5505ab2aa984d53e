// The text operations of cvyrFile.
#include <array>

#include "platform/files/file.h"
#include "platform/files/file_system.h"
#include "platform/text/encoding.h"

namespace vyrdax {
namespace {

constexpr bool IsLineEnd(int c) {
    return c == '\r' || c == '\n';
}

// Empty for an unknown code.
std::string_view TextOf(LineEnd end) {
    constexpr std::string_view kTexts[] = {"\r\n", "\r", "\n"};
    return end <= LineEnd::Lf ? kTexts[static_cast<size_t>(end)] : "";
}

// Takes the first line off `text`, if its line feed is there, and gives it without LF or CR LF.
template <typename View>
std::optional<View> TakeLine(View& text) {
    const size_t end = text.find('\n');
    if (end == View::npos) return std::nullopt;
    View line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

std::u16string Decode(std::string_view bytes, bool ansi) {
    // A mark counts only when text follows it.
    const auto take_mark = [&](std::string_view mark) {
        const bool marked = bytes.size() > mark.size() && bytes.starts_with(mark);
        if (marked) bytes.remove_prefix(mark.size());
        return marked;
    };
    if (take_mark("\xFF\xFE")) return Utf16BytesToWString(bytes, ByteOrder::LittleEndian);
    if (take_mark("\xFE\xFF")) return Utf16BytesToWString(bytes, ByteOrder::BigEndian);
    if (take_mark("\xEF\xBB\xBF")) return Utf8ToWString(bytes);
    if (!ansi) return CharsToWString(bytes);

    // Line by line, so that a NUL cuts off only the rest of its own line.
    std::u16string text;
    const auto append = [&](std::string_view line) {
        text += AnsiToWString(line.data(), static_cast<int32_t>(line.size()));
    };
    while (const auto line = TakeLine(bytes)) {
        append(*line);
        text += u"\r\n";
    }
    append(bytes);
    return text;
}

}  // namespace

bool cvyrFile::ReadLine(std::u16string& line) {
    if (!sides_.seekable) return false;
    line.clear();
    uint8_t byte = 0;
    while (ReadCount({&byte, 1}) == 1) {
        if (!IsLineEnd(byte)) {
            line += byte;
            continue;
        }
        uint8_t next = 0;
        if (ReadCount({&next, 1}) == 1 && (!IsLineEnd(next) || next == byte))
            sides_.seekable->Seek(-1, SeekOrigin::Current);
        return true;
    }
    return !line.empty();
}

bool cvyrFile::ReadLineW(std::u16string& line) {
    line.clear();
    std::array<uint8_t, 2> bytes{};
    while (ReadCount(bytes) == bytes.size()) {
        const char16_t unit = *ByteReader(bytes).U16Le();
        if (!IsLineEnd(unit)) {
            line += unit;
        } else if (!line.empty()) {
            return true;
        }
    }
    return false;
}

bool cvyrFile::ReadLineAt(uint32_t number, std::u16string& line) {
    constexpr size_t kWindowSize = 65536;
    if (!SetPosition(0)) return false;
    Bytes window(kWindowSize);
    std::string_view unfinished;
    uint64_t current = 1;
    while (const size_t count = ReadCount(MutableByteView(window).subspan(unfinished.size()))) {
        std::string_view text = AsText(window).substr(0, unfinished.size() + count);
        while (const auto found = TakeLine(text)) {
            if (current++ != number) continue;
            line = CharsToWString(*found);
            return true;
        }
        std::char_traits<char>::move(reinterpret_cast<char*>(window.data()), text.data(), text.size());
        unfinished = AsText(window).substr(0, text.size());
    }
    if (current != number || unfinished.empty()) return false;
    line = CharsToWString(unfinished);
    return true;
}

bool cvyrFile::ReadAllLines(std::vector<std::u16string>& lines, bool ansi) {
    const auto size = static_cast<uint64_t>(GetSize());
    const bool fits = size <= kMaxWholeFileSize;
    Bytes bytes(fits ? size : 0);
    bytes.resize(ReadCount(bytes));
    Close();
    if (!fits) return false;

    const std::u16string text = Decode(AsText(bytes), ansi);
    std::u16string_view rest = text;
    while (const auto line = TakeLine(rest)) {
        if (!line->empty()) lines.emplace_back(*line);
    }
    if (!rest.empty()) lines.emplace_back(rest);
    return !lines.empty();
}

bool cvyrFile::ReadAllLines(std::string_view path, std::vector<std::u16string>& lines, bool ansi) {
    cvyrFile file;
    return file.Open(path) && file.ReadAllLines(lines, ansi);
}

bool cvyrFile::WriteString(std::u16string_view text) {
    return Write(AsBytes(WStringToUtf16LeBytes(text)));
}

bool cvyrFile::WriteLineW(std::u16string_view text, int32_t count) {
    return count == 0 || (WriteString(text) && WriteString(u"\r\n"));
}

bool cvyrFile::WriteLine(std::string_view text, LineEnd end) {
    return Write(AsBytes(text)) && !TextOf(end).empty() && Write(AsBytes(TextOf(end)));
}

bool cvyrFile::WriteLineUtf8(std::u16string_view text, LineEnd end) {
    return Write(AsBytes(WStringToUtf8(text).append(TextOf(end))));
}

bool cvyrFile::WriteLineAnsi(std::u16string_view text, int32_t count) {
    if (count == 0 || (count < 0 && text.empty())) return true;
    if (count > 0) text = text.substr(0, count);
    return Write(AsBytes(WStringToAnsi(text) + "\r\n"));
}

}  // namespace vyrdax
