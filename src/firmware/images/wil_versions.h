// The releases of the wireless battery-management library (WIL). Each has its own main-chip image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vyrdax {

class WilVersionEntry {
public:
    constexpr WilVersionEntry(uint32_t code, std::string_view wil_name, std::string_view version_text)
        : code_(code), wil_name_(wil_name), version_text_(version_text) {}

    // major << 24 | minor << 16 | patch << 8 | build
    constexpr uint32_t GetCode() const { return code_; }
    constexpr std::string_view GetWilName() const { return wil_name_; }
    constexpr std::string_view GetVersionText() const { return version_text_; }
    std::string GetImageName() const;

private:
    uint32_t code_;
    std::string_view wil_name_;
    std::string_view version_text_;
};

// Oldest first.
std::span<const WilVersionEntry> GetWilVersionTable();
WilVersionEntry GetLatestWilVersion();
std::string GetLatestWilImageName();
bool IsKnownWilVersion(uint32_t code);

// Texts must match exactly.
std::optional<uint32_t> FindWilCodeByVersionText(std::string_view version_text);
std::optional<uint32_t> FindWilCodeByName(std::string_view wil_name);
// Empty for an unknown code.
std::string_view GetWilNameOfCode(uint32_t code);

}  // namespace vyrdax
