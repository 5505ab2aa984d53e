// The notes of a program or library file: small records that can be read without loading the file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace vyrdax::os {

struct ElfNote {
    uint32_t type;
    Bytes data;
};

// The notes of one owner. None for a file that is not an ELF file of this machine's kind.
std::vector<ElfNote> ReadElfNotes(std::string_view path, std::string_view owner);

}  // namespace vyrdax::os
