// An options file as anyone may have edited it: every entry reads, and a write changes one entry only.
#include <map>
#include <utility>

#include "platform/options/ini_document.h"
#include "platform/text/characters.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

// Names match in any letter case.
using Name = std::pair<std::string, std::string>;
using Entries = std::map<Name, std::string>;

// Folds ASCII letters to lower case in both parts, so "OSTVANE" and "Ostvane" give the same map
// key.
Name NameOf(std::string_view section, std::string_view key) {
    Name name{section, key};
    for (std::string* part : {&name.first, &name.second}) {
        for (char& c : *part) c = static_cast<char>(ToLowerAscii(c));
    }
    return name;
}

constexpr std::string_view kSection = "Ostvane";
constexpr std::string_view kKey = "LogMinimumLevel";
// The blanks at both ends must survive the round trip through the file: a reader or writer that
// trimmed them would fail the comparison with Get below.
constexpr std::string_view kValue = " debug with a blank at the end ";

Entries ReadEntries(const IniDocument& document) {
    Entries entries;
    for (const std::string& section : document.Sections()) {
        for (const std::string& key : document.Keys(section)) {
            const auto value = document.Get(section, key);
            // emplace keeps the first value when two listed names fold to the same key.
            if (value) entries.emplace(NameOf(section, key), *value);
        }
    }
    return entries;
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    const std::string path = fuzz::WriteInputFile(fuzz::AsText(data, size));
    // Has to be read before Update, which works on the same path.
    Entries before = ReadEntries(IniDocument::Load(path));

    const bool written =
        IniDocument::Update(path, [](IniDocument& document) { return document.Set(kSection, kKey, kValue); });
    fuzz::Require(written);
    const IniDocument after = IniDocument::Load(path);
    fuzz::Require(after.Get(kSection, kKey) == kValue);

    Entries expected = std::move(before);
    // Replaces the entry if the input already had it in any letter case, and adds it otherwise.
    expected[NameOf(kSection, kKey)] = kValue;
    // Comparing whole maps also catches an entry that the write lost, changed or added.
    fuzz::Require(ReadEntries(after) == expected);
    return 0;
}
