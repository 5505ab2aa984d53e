// A language file as a translator may have left it: it loads, and the error texts drawn from it still fit
// the buffers that hosts pass.
#include <array>

#include "catalogue/error_texts.h"
#include "catalogue/localized_file.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

// A plain code, a network code, a code without a text and a code with the code in its text.
constexpr int32_t kCodes[] = {0, 75, 126, 987, 1069, 4000, -1};

void DescribeInSmallBuffers() {
    for (const int32_t code : kCodes) {
        for (const int32_t capacity : {1, 2, 17, 256}) {
            std::array<char16_t, 257> short_text{};
            std::array<char16_t, 257> long_text{};
            int32_t short_length = capacity;
            int32_t long_length = capacity;
            int32_t severity = 0;
            int32_t restart = 0;
            GetErrorInfo(code, short_text.data(), long_text.data(), &short_length, &long_length, &severity,
                         &restart);
            fuzz::Require(short_length >= 0 && short_length < capacity && short_text[short_length] == 0);
            fuzz::Require(long_length >= 0 && long_length < capacity && long_text[long_length] == 0);
            fuzz::Require(short_text[capacity] == 0 && long_text[capacity] == 0);
        }
    }
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    cvyrLocalizedFile file;
    fuzz::Require(file.Load(fuzz::WriteInputFile(fuzz::AsText(data, size))));
    for (size_t entry = 0; entry <= file.EntryCount(); ++entry) file.GetString(file.TextAt(entry));
    file.GetStringWithId(u"Bus failure", 1);

    InitErrorDescriptionsLocalized(&file);
    DescribeInSmallBuffers();
    return 0;
}
