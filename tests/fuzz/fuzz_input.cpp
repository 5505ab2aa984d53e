/*
 * Sets up one temporary directory per process, which input files are written into and which is
 * removed at exit. LLVMFuzzerInitialize has to run first, since until then Root() is an empty
 * path.
 */
#include "tests/fuzz/fuzz_input.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vyrdax::fuzz {
namespace {

std::filesystem::path& Root() {
    static std::filesystem::path root;
    return root;
}

void RemoveRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(Root(), ignored);
}

}  // namespace

std::vector<ByteView> Pieces(ByteView input) {
    std::vector<ByteView> pieces;
    ByteReader reader(input);
    while (const auto length = reader.U8()) {
        // The bytes 03 AA BB give one piece, AA BB; a length of 0 gives an empty piece.
        const size_t size = std::min<size_t>(*length, reader.Remaining());
        pieces.push_back(*reader.Take(size));
    }
    return pieces;
}

std::string WriteInputFile(std::string_view bytes) {
    const std::filesystem::path path = Root() / "input";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::ssize(bytes));
    return path.string();
}

}  // namespace vyrdax::fuzz

// Nothing that a harness reaches may touch the user's options or named objects.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string root = (std::filesystem::temp_directory_path() / "vyrdax-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so root holds the real name from here on.
    if (!mkdtemp(root.data())) std::abort();
    vyrdax::fuzz::Root() = root;
    setenv("VYRDAX_ROOT", root.c_str(), 1);
    // Registered after Root() has built its static path, so the removal runs before that path is
    // destroyed.
    std::atexit(vyrdax::fuzz::RemoveRoot);
    return 0;
}
