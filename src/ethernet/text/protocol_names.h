// EtherTypes, IP protocol numbers and IEEE 1722 subtypes: the names shown and the keywords typed.
#pragma once

#include <vyrdax/message.h>

#include <optional>
#include <string>

#include "ethernet/address/ip_address.h"

namespace vyrdax {

std::string GetEtherTypeName(int32_t type);
std::string GetMessageEtherTypeName(const DaxMessage& record);
std::string GetIpProtocolName(int32_t number);
std::optional<std::string_view> GetMessageAvtpSubtypeName(const DaxMessage& record);

// A keyword in any letter case, or a number in C notation.
std::optional<uint16_t> ParseEtherTypeKeyword(std::string_view text);
// As above; `second` is always 0xFFFF and `type` is 0 on failure.
bool ParseEtherTypeKeyword(std::string_view text, uint16_t& type, uint16_t& second);
// A text that is neither keyword nor number reads as 0. A number out of range is clamped and gives false.
bool ParseIpProtocolKeyword(std::string_view text, uint32_t& number);
std::optional<uint32_t> ParseAvtpSubtypeName(std::string_view text);

// Tidies an entry field into a short name ("800" gives "IPv4"), "0x88B5" or a pattern like "0x88XX".
std::string NormaliseEtherTypeText(std::string_view text, Wildcards wildcards);

}  // namespace vyrdax
