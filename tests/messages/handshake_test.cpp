#include <gtest/gtest.h>

#include "messages/bitfield_helper.h"
#include "messages/crc32.h"
#include "messages/handshake/challenge_response.h"
#include "platform/options/options.h"

namespace vyrdax {
namespace {

constexpr HandshakeSecrets kSecrets{.model_key = {1, 2, 3, 4}, .words = {5, 6}};

TEST(Xtea, MatchesThePublishedVector) {
    const XteaKey key = {0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F};
    XteaBlock block = {0x41424344, 0x45464748};
    XteaEncipher(32, block, key);
    EXPECT_EQ(block, (XteaBlock{0x497DF3D0, 0x72612CB5}));

    const Bytes plain = {0x44, 0x43, 0x42, 0x41, 0x48, 0x47, 0x46, 0x45, 0x99};
    Bytes bytes = plain;
    XteaEncipher(32, bytes, key);
    EXPECT_EQ(bytes, (Bytes{0xD0, 0xF3, 0x7D, 0x49, 0xB5, 0x2C, 0x61, 0x72, 0x99}));
    XteaDecipher(32, bytes, key);
    EXPECT_EQ(bytes, plain);
}

TEST(Handshake, ChallengeIsWrappedInTheModelKeyAndThenInTheIdentity) {
    DeviceChallengeResponse host(0x0000000900000008, kSecrets);
    Challenge challenge = host.MakeRandomChallenge().value();
    XteaDecipher(64, challenge, {8, 9, 5, 6});
    XteaDecipher(64, challenge, {1, 2, 3, 4});
    EXPECT_TRUE(host.CheckResponse(challenge));
}

TEST(Handshake, AcceptsOnlyTheHolderOfTheSecretsAndOnlyOnce) {
    ASSERT_TRUE(WriteHandshakeSecrets(7, kSecrets));
    EXPECT_EQ(ReadOptionValue("HandshakeKey7"), "01000000020000000300000004000000");
    EXPECT_EQ(ReadOptionValue("HandshakeWord2"), "06000000");
    DeviceChallengeResponse host(42, 7);
    EXPECT_FALSE(host.CheckResponse(Challenge{}));

    const Challenge challenge = host.MakeRandomChallenge().value();
    const Challenge answer = AnswerChallenge(challenge, 42, kSecrets);
    EXPECT_TRUE(host.CheckResponse(answer));
    EXPECT_FALSE(host.CheckResponse(ByteView(answer).first(7)));
    EXPECT_FALSE(host.CheckResponse(AnswerChallenge(challenge, 43, kSecrets)));

    EXPECT_NE(host.MakeRandomChallenge(), challenge);
    EXPECT_FALSE(host.CheckResponse(answer));
    EXPECT_FALSE(DeviceChallengeResponse(42, 8).MakeRandomChallenge());
}

TEST(Crc32, ContinuesOverPieces) {
    EXPECT_EQ(Crc32(Crc32(Crc32(0, AsBytes("1234")), {}), AsBytes("56789")), 0xCBF43926U);
}

TEST(BitfieldHelper, IgnoresWhatLiesBeyondItsWords) {
    BitfieldHelper bits(2);
    bits.SetWord(1, 0x80000000);
    bits.SetWord(2, 1);
    EXPECT_TRUE(bits.TestBit(63));
    EXPECT_FALSE(bits.TestBit(31));
    EXPECT_FALSE(bits.TestBit(64));
}

}  // namespace
}  // namespace vyrdax
