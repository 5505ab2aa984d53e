// The file object: bytes and text lines over a file on disk, a copy in memory or the caller's streams.
// An operation that lacks the stream it needs gives false or 0. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/file_streams.h"
#include "platform/streams/memory_stream.h"

namespace vyrdax {

enum class LineEnd : uint32_t { CrLf = 0, Cr = 1, Lf = 2 };

class cvyrFile {
public:
    cvyrFile() = default;
    cvyrFile(cvyrFile&& other) noexcept { *this = std::move(other); }
    cvyrFile& operator=(cvyrFile&& other) noexcept;
    ~cvyrFile() { Close(); }

    // Opening and attaching fail, and change nothing, while the object is open.

    // `create` makes or empties the file and counts only with `read_write`; `unbuffered` only without.
    bool Open(std::string_view path, bool create = false, bool read_write = false, bool unbuffered = false);
    // Without `load_from_file` the path is only a name, and the content starts empty.
    bool OpenInMemory(std::string_view path, bool load_from_file);
    bool CreateInMemory(uint64_t reserve);
    // Replaces the streams by a copy of what is left to read. False when the copy comes out short.
    bool LoadIntoMemory();

    bool AttachInputStream(std::unique_ptr<InputStream> stream);
    bool AttachSeekableInputStream(std::unique_ptr<SeekableInputStream> stream);
    bool AttachMemoryStream(std::unique_ptr<MemoryFileStream> stream);
    bool AttachFileInputStream(std::unique_ptr<FileInputStream> stream);
    bool AttachFileInputOutputStream(std::unique_ptr<FileInputOutputStream> stream);
    // Borrowed, not owned.
    bool AttachOutputStream(OutputStream* stream);

    // Keeps the path. To learn whether all that was written arrived, Flush first.
    void Close();
    bool IsOpen() const { return sides_.input || sides_.output; }

    // Bytes

    int64_t GetSize();
    int64_t GetLength() { return GetSize(); }
    bool SetPosition(uint64_t position);
    // On disk a short read fails; `count` still says how many bytes came.
    bool Read(MutableByteView buffer, size_t& count);
    size_t ReadCount(MutableByteView buffer);
    // Everything from the start. False, with `content` empty, when it comes out short or is too large.
    bool ReadAll(Bytes& content);
    // Reads past a UTF-16 byte-order mark.
    bool SkipMark();
    bool Write(ByteView bytes);
    bool Write(ByteView bytes, size_t& count);
    bool Flush();

    // Extracts the zip archive at this object's path. False when any entry is refused or fails.
    bool UnzipTo(std::string_view folder);

    // Text lines (file_lines.cpp)

    // One byte for a character. A line ends at CR, LF or a pair of the two.
    bool ReadLine(std::u16string& line);
    // UTF-16LE; skips empty lines. A last line without a line end is delivered, but with false.
    bool ReadLineW(std::u16string& line);
    // Line `number`, from 1. The search ends at a line of more than 64 KiB, which is cut there.
    bool ReadLineAt(uint32_t number, std::u16string& line);
    // Appends the lines that are not empty, decoded by the byte-order mark, and closes the object. Text
    // without a mark is in the system's code page if `ansi`, else ASCII. True when the list has a line.
    bool ReadAllLines(std::vector<std::u16string>& lines, bool ansi);
    static bool ReadAllLines(std::string_view path, std::vector<std::u16string>& lines, bool ansi);

    // These write UTF-16LE. A count of 0 writes nothing, any other the whole line.
    bool WriteUnicodeMark() { return WriteString(u"\uFEFF"); }
    bool WriteString(std::u16string_view text);
    bool WriteChars(const char16_t* text, uint32_t count) { return WriteString({text, count}); }
    bool WriteLineW(std::u16string_view text, int32_t count = -1);

    // An unknown line end writes the text alone, which only WriteLine counts as a failure.
    bool WriteLine(std::string_view text, LineEnd end = LineEnd::CrLf);
    bool WriteLineUtf8(std::u16string_view text, LineEnd end = LineEnd::CrLf);
    // The first `count` characters (all if negative) and CR LF. A count of 0, or all of an empty
    // text, writes nothing.
    bool WriteLineAnsi(std::u16string_view text, int32_t count = -1);

private:
    // The faces of the attached stream; null for those that it lacks.
    struct Sides {
        InputStream* input = nullptr;
        SeekableInputStream* seekable = nullptr;
        OutputStream* output = nullptr;
        FileStream* file = nullptr;
    };

    template <typename Kind>
    bool Attach(std::unique_ptr<Kind> stream);

    std::unique_ptr<Stream> wrapped_;  // What a buffering stream_ reads from; it must outlive that.
    std::unique_ptr<Stream> stream_;
    Sides sides_;
    std::string path_;
};

}  // namespace vyrdax
