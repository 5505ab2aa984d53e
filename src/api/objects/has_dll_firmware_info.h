// The base of the device objects that have no driver of their own: they receive no traffic, but the bundle
// may hold their firmware.
#pragma once

#include "api/objects/dax_base.h"

namespace vyrdax {

class HasDLLFirmwareInfo : public CDaxBaseStub {
public:
    ReadOut ReadOutMessages(std::vector<DaxMessage>& messages) override {
        messages.clear();
        return {};
    }
    ReadOut GetMessages(std::span<DaxMessage>) override { return {}; }
    bool FlashFirmwareFiles(const ChipUpdateMap&, const ChipImagePaths&, DaxReflashCallback,
                            DaxFlashStatusCallback) override {
        return false;
    }

    // Unknown before an open.
    virtual DeviceType GetDeviceTypeCode() const = 0;
    virtual std::string GetFirmwareImagePath(const std::string& name) const { return name; }

    // The version of the main chip's image in the bundle; nothing for a type without one.
    std::optional<DaxFirmwareInfo> ReadBuiltInFirmwareInfo() const;
};

}  // namespace vyrdax
