/*
 * Checks that a digest built up from pieces equals the one that a single mbedTLS call takes over
 * the whole buffer, both midway and at the end.
 */
#include "firmware/bundle/background_sha1.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vyrdax::test {
namespace {

BackgroundSha1::Digest OneShot(ByteView bytes) {
    BackgroundSha1::Digest digest{};
    mbedtls_sha1_ret(bytes.data(), bytes.size(), digest.data());
    return digest;
}

// Large pieces that stay and small ones that are copied, in any mix, hash as the bytes in their order.
TEST(BackgroundSha1, HashesThePiecesInTheirOrderWhateverTheirKind) {
    Bytes file(3 * 1000 * 1000);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + i / 1000);

    BackgroundSha1 sha1;
    size_t offset = 0;
    for (size_t round = 0; offset < file.size(); ++round) {
        const size_t size = std::min(file.size() - offset, round % 3 == 0 ? size_t{9} : size_t{250'000});
        const ByteView piece = ByteView(file).subspan(offset, size);
        if (round % 3 == 0) {
            // Overwriting this buffer right after AddCopy shows that its bytes were copied. A
            // lasting piece is a view into file, which therefore stays unchanged until the end.
            Bytes reused(piece.begin(), piece.end());
            sha1.AddCopy(reused);
            std::fill(reused.begin(), reused.end(), 0);
        } else {
            sha1.AddLasting(piece);
        }
        offset += size;
        // Rounds 0 to 4 add 9 + 250,000 + 250,000 + 9 + 250,000 = 750,018 bytes. Taking a digest
        // here must not end the hash, as more pieces follow.
        if (round == 4) {
            EXPECT_EQ(sha1.DigestSoFar(), OneShot(ByteView(file).first(offset)));
        }
    }
    EXPECT_EQ(sha1.DigestSoFar(), OneShot(file));
}

}  // namespace
}  // namespace vyrdax::test
