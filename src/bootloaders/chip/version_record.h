// The eight bytes by which a chip and a QFX image say what hardware they are for.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/bytes.h"

namespace vyrdax {

// Reserved bits are cleared on the way in, so two records compare only on the bits that count.
class BootloaderVersionRecord {
public:
    static constexpr size_t kSize = 8;

    BootloaderVersionRecord() = default;
    // The first eight bytes; missing ones are 0.
    explicit BootloaderVersionRecord(ByteView bytes);
    // Low byte first.
    explicit BootloaderVersionRecord(uint64_t value)
        : BootloaderVersionRecord(ByteWriter().U64Le(value).View()) {}

    bool operator==(const BootloaderVersionRecord&) const = default;

    // Each byte in hexadecimal, followed by a blank.
    std::string ToText() const;

private:
    void Mask();

    std::array<uint8_t, kSize> bytes_{};
};

}  // namespace vyrdax
