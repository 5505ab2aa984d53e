// The compact texts in which VLAN and redundancy tags are stored, and the forms in which they are shown.
#pragma once

#include <optional>
#include <string>

#include "ethernet/frame/record_fields.h"

namespace vyrdax {

// "kind,PCP,DEI,VID,outer PCP,outer DEI,outer VID", with X for any value: "2,5,0,100,0,0,0".
using VlanSpec = std::string;
// "1,0,sequence"; a first field other than 1 means no tag.
using RTagSpec = std::string;

void AppendListNumber(std::string& text, uint32_t value, bool comma);

VlanSpec MakeVlanSpec(const VlanTagInfo& tags);
// All zero for a text of fewer than seven fields. PCP and VID are clamped to their ranges.
VlanTagInfo ParseVlanSpec(std::string_view text);
inline VlanTagInfo ParseVlanSpecInfo(std::string_view text) {
    return ParseVlanSpec(text);
}
inline uint32_t GetVlanSpecKind(std::string_view text) {
    return ParseVlanSpec(text).kind;
}
// Nothing unless the record holds an Ethernet header with whole tags.
std::optional<VlanSpec> GetMessageVlanSpec(const DaxMessage& record);

// Both give false and "None" without a tag. A record that is not Ethernet leaves `display` alone.
bool VlanSpecToDisplayText(std::string_view text, std::string& display);
bool GetMessageVlanText(const DaxMessage& record, std::string& display);

bool IsRTagSpecEnabled(std::string_view text);
// The tag, of kRTagSize bytes in a frame, that the text asks for.
std::optional<RTag> ParseRTagSpec(std::string_view text);

// " / R-Tag:77", to go behind a VLAN text; empty without a tag.
std::string RTagSpecToDisplayText(std::string_view text);
std::string GetMessageRTagText(const DaxMessage& record, size_t index, MutableByteView tag_out = {});

}  // namespace vyrdax
