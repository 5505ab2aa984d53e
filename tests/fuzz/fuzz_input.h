// What the fuzz harnesses share: a private VYRDAX_ROOT for the whole run, and a file that holds one input
// for the readers that take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace vyrdax::fuzz {

// Writes the input to a file in the private root and returns its path.
std::string WriteInputFile(std::string_view bytes);

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Cuts an input into the pieces that a link delivers one at a time: each behind a byte that gives its
// length, the last one cut short where the input ends.
std::vector<ByteView> Pieces(ByteView input);

// A broken promise of the code under test: ends the run so that the fuzzer keeps the input.
inline void Require(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace vyrdax::fuzz

// Called once before the first input, by libFuzzer or by the replaying main.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
