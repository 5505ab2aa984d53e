// The text of a host that sets and reads settings by name, over any model's settings block as a device may
// have sent it: the block keeps its size, and a refusal names an item of the list. A list does what its items
// do one after another: each is applied, up to the first that is not, which changes nothing. A write that
// changes the block leaves the field reading as the number that was asked, cut to some width and read signed
// or unsigned; and whatever a field reads after a write that was applied, written back, is applied, leaves
// the block as it is and reads the same.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/strings.h"
#include "settings/device_parameter_table.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

using enum ParameterResult;

// Small codes for most models, one-bit masks for some.
DeviceType TypeOf(uint8_t byte) {
    return DeviceType{byte < 0x80 ? byte : uint32_t{1} << (byte & 31)};
}

size_t ItemCount(std::string_view list) {
    return std::count(list.begin(), list.end(), ',') + 1;
}

// The items of a list: between commas, with spaces and empty items left out.
std::vector<std::string> Items(std::string_view list) {
    return SplitStringSkipEmpty(KeepIf(list, [](char c) { return c != ' '; }), ',');
}

// What an item names and the value that it gives: either side of the first "=" behind any leading ones.
std::pair<std::string_view, std::string_view> PathAndValue(std::string_view item) {
    item.remove_prefix(std::min(item.find_first_not_of('='), item.size()));
    const size_t at = item.find('=');
    if (at == kNotFound) return {item, {}};
    return {item.substr(0, at), item.substr(at + 1)};
}

// A text that is a decimal number and nothing else, within the 32 bits of a value, signed or unsigned.
std::optional<int64_t> PlainNumber(std::string_view text) {
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (number < INT32_MIN || number > UINT32_MAX) return std::nullopt;
    return number;
}

std::optional<int64_t> ReadNumber(const DeviceParameterTable& table, std::string_view path) {
    const auto values = table.GetParameters(path);
    return values.count == 1 ? PlainNumber(values.text) : std::nullopt;
}

// Whether `read` is `asked` cut to a nibble, a byte, 16 or 32 bits, read signed or unsigned.
bool ReadsAsCut(int64_t asked, int64_t read) {
    for (const int bits : {4, 8, 16, 32}) {
        const int64_t low = asked & ((int64_t{1} << bits) - 1);
        const int64_t sign = int64_t{1} << (bits - 1);
        if (read == low || read == (low ^ sign) - sign) return true;
    }
    return false;
}

// After `item` was applied to `block`, which held `before`.
void RequireReadsBack(DeviceParameterTable& table, MutableByteView block, std::string_view item,
                      ByteView before) {
    const auto [path, value] = PathAndValue(item);
    const auto read = ReadNumber(table, path);
    if (!read) return;
    const auto asked = PlainNumber(value);
    if (asked && !std::ranges::equal(block, before)) fuzz::Require(ReadsAsCut(*asked, *read));

    const std::string again = std::string(path) + "=" + std::to_string(*read);
    if (again.size() > DeviceParameterTable::kMaxItemLength) return;
    const Bytes written(block.begin(), block.end());
    int32_t error_index = -1;
    fuzz::Require(table.SetParameters(again, error_index) == Applied);
    fuzz::Require(std::ranges::equal(block, written));
    fuzz::Require(ReadNumber(table, path) == read);
}

// The list's result, set against its items applied one at a time, by the same table, to a copy of the block
// as it was before the list.
void RequireItemByItem(DeviceParameterTable& table, std::string_view list, ByteView before, ByteView after,
                       ParameterResult result, int32_t error_index) {
    Bytes block(before.begin(), before.end());
    if (list.size() > DeviceParameterTable::kMaxListLength) {
        fuzz::Require(result == Failed && std::ranges::equal(after, block));
        return;
    }
    table.SetSettingsBlock(block);
    ParameterResult each = Applied;
    int32_t index = 0;
    for (const std::string& item : Items(list)) {
        const Bytes held = block;
        int32_t ignored = -1;
        each = table.SetParameters(item, ignored);
        if (each != Applied) {
            fuzz::Require(block == held);
            break;
        }
        RequireReadsBack(table, block, item, held);
        ++index;
    }
    fuzz::Require(result == each);
    if (result == Refused) fuzz::Require(error_index == index);
    fuzz::Require(std::ranges::equal(after, block));
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    // The model and the board, the text up to a NUL, then the block.
    if (size < 2) return 0;
    const DeviceType type = TypeOf(data[0]);
    const BoardKind board{static_cast<uint8_t>(data[1] % 3)};
    const auto layout = GetSettingsLayout(type, board);
    if (!layout) return 0;
    const std::string_view rest = fuzz::AsText(data + 2, size - 2);
    const std::string_view text = rest.substr(0, rest.find('\0'));
    const std::string_view sent = rest.substr(std::min(text.size() + 1, rest.size()));
    Bytes block(layout->size);
    std::copy_n(sent.begin(), std::min(sent.size(), block.size()), block.begin());
    const Bytes before = block;

    DeviceParameterTable table(type, board);
    table.SetSettingsBlock(block);
    table.GetParameters(text);
    int32_t error_index = -1;
    const ParameterResult result = table.SetParameters(text, error_index);
    if (result == ParameterResult::Refused) {
        fuzz::Require(error_index >= 0 && static_cast<size_t>(error_index) < ItemCount(text));
    }
    fuzz::Require(block.size() == layout->size);
    RequireItemByItem(table, text, before, block, result, error_index);
    table.SetSettingsBlock(block);
    table.GetParameters(text);
    return 0;
}
