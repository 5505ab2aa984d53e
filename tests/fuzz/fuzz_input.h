// What the fuzz harnesses share: a private VYRDAX_ROOT for the whole run, and a file that holds one input
// for the readers that take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The start of a step in the harnesses that make calls one after another: which call, its argument, and how
// many pieces answer it. Nothing once the input has ended.
struct StepStart {
    uint8_t operation;
    uint8_t arg;
    uint8_t pieces;
};
inline std::optional<StepStart> NextStepStart(ByteReader& reader) {
    const auto operation = reader.U8();
    const auto arg = reader.U8();
    const auto pieces = reader.U8();
    if (!pieces) return std::nullopt;
    return StepStart{*operation, *arg, *pieces};
}

// A broken promise of the code under test: ends the run so that the fuzzer keeps the input.
inline void Require(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace vyrdax::fuzz

// Called once before the first input, by libFuzzer or by the replaying main.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
