#include "bootloaders/chip/version_record.h"

#include "platform/text/format.h"

namespace vyrdax {

BootloaderVersionRecord::BootloaderVersionRecord(ByteView bytes) {
    CopyBytes(bytes, bytes_);
    Mask();
}

void BootloaderVersionRecord::Mask() {
    constexpr std::array<uint8_t, kSize> kBitsKept = {0xCF, 0xCF, 0x07, 0xA0, 0xC7, 0xDF, 0xE7, 0x00};
    for (size_t i = 0; i < kSize; ++i) bytes_[i] &= kBitsKept[i];
}

std::string BootloaderVersionRecord::ToText() const {
    std::string text;
    for (const uint8_t byte : bytes_) text += Format("%x ", byte);
    return text;
}

}  // namespace vyrdax
