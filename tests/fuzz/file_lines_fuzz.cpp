// A text file of any content, read through each way the file object can hold it: through the read-ahead
// buffer, straight from the disk and as a copy in memory. All three must give the same bytes and lines.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/file.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

struct Reading {
    Bytes whole;
    Bytes after_seeks;
    std::vector<std::u16string> lines;
    std::vector<std::u16string> wide_lines;
    std::array<std::u16string, 3> numbered_lines;
    std::vector<std::u16string> all_lines;

    bool operator==(const Reading&) const = default;
};

template <typename Read>
std::vector<std::u16string> Lines(cvyrFile& file, Read read) {
    std::vector<std::u16string> lines;
    file.SetPosition(0);
    for (std::u16string line; (file.*read)(line);) lines.push_back(line);
    return lines;
}

// Reads in pieces of the sizes that the input's first bytes give, moving back and forth in between.
Bytes ReadWithSeeks(cvyrFile& file, ByteView steps) {
    Bytes content;
    uint64_t position = 0;
    for (const uint8_t step : steps.first(std::min<size_t>(steps.size(), 16))) {
        Bytes piece(step * 37 % 3000);
        position = position * step % (file.GetSize() + 1);
        if (!file.SetPosition(position)) return {};
        piece.resize(file.ReadCount(piece));
        content.insert(content.end(), piece.begin(), piece.end());
    }
    return content;
}

Reading ReadAllWays(cvyrFile& file, ByteView input) {
    Reading reading;
    file.ReadAll(reading.whole);
    reading.after_seeks = ReadWithSeeks(file, input);
    reading.lines = Lines(file, &cvyrFile::ReadLine);
    reading.wide_lines = Lines(file, &cvyrFile::ReadLineW);
    for (uint32_t number = 1; number <= reading.numbered_lines.size(); ++number) {
        file.ReadLineAt(number, reading.numbered_lines[number - 1]);
    }
    file.SetPosition(0);
    file.ReadAllLines(reading.all_lines, /*ansi=*/true);
    return reading;
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    const std::string path = fuzz::WriteInputFile(fuzz::AsText(data, size));
    const std::function<bool(cvyrFile&)> opens[] = {
        [&](cvyrFile& file) { return file.Open(path); },
        [&](cvyrFile& file) {
            return file.Open(path, /*create=*/false, /*read_write=*/false, /*unbuffered=*/true);
        },
        [&](cvyrFile& file) { return file.OpenInMemory(path, /*load_from_file=*/true); },
    };
    std::vector<Reading> readings;
    for (const auto& open : opens) {
        cvyrFile file;
        fuzz::Require(open(file));
        readings.push_back(ReadAllWays(file, {data, size}));
    }
    fuzz::Require(readings[0].whole == Bytes(data, data + size));
    fuzz::Require(readings[0] == readings[1] && readings[1] == readings[2]);
    return 0;
}
