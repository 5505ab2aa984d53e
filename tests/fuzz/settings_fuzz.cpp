// The text of a host that sets and reads settings by name, over any model's settings block as a device may
// have sent it: the block keeps its size, and a refusal names an item of the list.
#include <algorithm>

#include "settings/device_parameter_table.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

// Small codes for most models, one-bit masks for some.
DeviceType TypeOf(uint8_t byte) {
    return DeviceType{byte < 0x80 ? byte : uint32_t{1} << (byte & 31)};
}

size_t ItemCount(std::string_view list) {
    return std::count(list.begin(), list.end(), ',') + 1;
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

    DeviceParameterTable table(type, board);
    table.SetSettingsBlock(block);
    table.GetParameters(text);
    int32_t error_index = -1;
    if (table.SetParameters(text, error_index) == ParameterResult::Refused) {
        fuzz::Require(error_index >= 0 && static_cast<size_t>(error_index) < ItemCount(text));
    }
    fuzz::Require(block.size() == layout->size);
    table.GetParameters(text);
    return 0;
}
