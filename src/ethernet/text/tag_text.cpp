#include "ethernet/text/tag_text.h"

#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

constexpr std::string_view kRTagLabel = " / R-Tag:";

std::string TagText(const VlanTagInfo::Tag& tag) {
    std::string text;
    for (const uint32_t value : {tag.pcp, tag.dei, tag.vid}) AppendListNumber(text, value, !text.empty());
    return text;
}

VlanTagInfo::Tag ParseTag(std::span<const std::string> fields) {
    const auto field = [&](size_t index, int32_t lowest, int32_t highest) {
        if (fields[index] == "X") return VlanTagInfo::kAny;
        return static_cast<uint32_t>(std::clamp(StringToInt(fields[index]), lowest, highest));
    };
    return {.pcp = field(0, 0, 7), .dei = field(1, INT32_MIN, INT32_MAX), .vid = field(2, 0, 4095)};
}

bool ShowTags(const VlanTagInfo& tags, std::string& display) {
    switch (tags.kind) {
        case VlanTagInfo::kSingle:
            display = TagText(tags.inner);
            return true;
        case VlanTagInfo::kDouble:
            display = "Outer:" + TagText(tags.outer) + " / Inner:" + TagText(tags.inner);
            return true;
        default:
            display = "None";
            return false;
    }
}

}  // namespace

void AppendListNumber(std::string& text, uint32_t value, bool comma) {
    if (comma) text += ',';
    text += value == VlanTagInfo::kAny ? "X" : std::to_string(static_cast<int32_t>(value));
}

VlanSpec MakeVlanSpec(const VlanTagInfo& tags) {
    return std::to_string(tags.kind) + "," + TagText(tags.inner) + "," + TagText(tags.outer);
}

VlanTagInfo ParseVlanSpec(std::string_view text) {
    const auto fields = SplitStringSkipEmpty(Trimmed(text, " "), ',');
    if (fields.size() < 7) return {};
    return {.kind = static_cast<uint32_t>(StringToInt(fields[0])),
            .inner = ParseTag(std::span(fields).subspan(1)),
            .outer = ParseTag(std::span(fields).subspan(4))};
}

std::optional<VlanSpec> GetMessageVlanSpec(const DaxMessage& record) {
    const auto tags = GetMessageVlanTags(record);
    if (!tags) return std::nullopt;
    return MakeVlanSpec(*tags);
}

bool VlanSpecToDisplayText(std::string_view text, std::string& display) {
    return ShowTags(ParseVlanSpec(text), display);
}

bool GetMessageVlanText(const DaxMessage& record, std::string& display) {
    return record.protocol == DAX_PROTOCOL_ETHERNET && ShowTags(GetMessageVlanInfo(record), display);
}

bool IsRTagSpecEnabled(std::string_view text) {
    return text.starts_with('1');
}

std::optional<RTag> ParseRTagSpec(std::string_view text) {
    const auto fields = SplitStringSkipEmpty(text, ',');
    if (fields.size() != 3 || fields[0] != "1") return std::nullopt;
    return RTag{.identifier = ether_type::kRedundancyTag,
                .sequence = static_cast<uint32_t>(StringToInt(fields[2]))};
}

std::string RTagSpecToDisplayText(std::string_view text) {
    const auto fields = SplitStringSkipEmpty(text, ',');
    if (fields.size() != 3 || !IsRTagSpecEnabled(fields[0])) return {};
    return std::string(kRTagLabel) + fields[2];
}

std::string GetMessageRTagText(const DaxMessage& record, size_t index, MutableByteView tag_out) {
    if (record.protocol != DAX_PROTOCOL_ETHERNET) return {};
    const auto tag = FindRTag(GetMessageFrame(record), index);
    if (!tag) return {};
    CopyBytes(*tag, tag_out);
    return std::string(kRTagLabel) + std::to_string(ReadBigEndian16(*tag, 4));
}

}  // namespace vyrdax
