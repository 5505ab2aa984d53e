#include "tools/firmware/bundle_builder.h"

#include <mbedtls/pk.h>
#include <mbedtls/sha1.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>

namespace vyrdax::tools {
namespace {

void Require(bool condition, const std::string& complaint) {
    if (!condition) throw std::runtime_error(complaint);
}

void WriteRecordHeader(ByteWriter& out, std::string_view key, BundleRecordType type, size_t length) {
    Require(length != 0 && length <= std::numeric_limits<uint32_t>::max(),
            std::string(key) + " is empty or too large");
    out.U32Le(BundleKeyHash(key)).U8(static_cast<uint8_t>(type)).U32Le(static_cast<uint32_t>(length));
}

// Blinds the private-key operation; the signature does not depend on it.
int RandomBytes(void* /*context*/, unsigned char* bytes, size_t count) {
    std::random_device random;
    std::generate_n(bytes, count, [&] { return static_cast<unsigned char>(random()); });
    return 0;
}

}  // namespace

BundleBuilder::BundleBuilder(std::string_view version_text, std::string_view id) {
    AddText(version_text);
    if (BundleHasId(version_text)) AddText(id);
}

void BundleBuilder::AddText(std::string_view text) {
    Require(!text.empty() && text.size() <= 255, "the version and the id must have 1 to 255 characters");
    bytes_.U8(static_cast<uint8_t>(text.size())).Append(AsBytes(text));
}

BundleBuilder& BundleBuilder::AddImage(const ImageRow& row, ByteView image, MajorMinor version) {
    AddRecord(row.key, BundleRecordType::Array, image);
    AddRecord(BundleSizeKey(row.key), BundleRecordType::Size,
              ByteWriter().U32Le(static_cast<uint32_t>(image.size())).View());
    if (row.HasVersionKeys()) {
        AddRecord(row.version_keys.major_key, BundleRecordType::Version, BytesOf(version.major));
        AddRecord(row.version_keys.minor_key, BundleRecordType::Version, BytesOf(version.minor));
    }
    return *this;
}

BundleBuilder& BundleBuilder::AddRecord(std::string_view key, BundleRecordType type, ByteView payload) {
    WriteRecordHeader(bytes_, key, type, payload.size());
    bytes_.Append(payload);
    return *this;
}

Bytes BundleBuilder::Sign(const std::string& private_key) const {
    mbedtls_pk_context key;
    mbedtls_pk_init(&key);
    const std::unique_ptr<mbedtls_pk_context, void (*)(mbedtls_pk_context*)> owner(&key, mbedtls_pk_free);
    // mbed TLS knows PEM by the terminator being counted.
    Require(
        mbedtls_pk_parse_key(&key, AsBytes(private_key).data(), private_key.size() + 1, nullptr, 0) == 0 &&
            mbedtls_pk_get_type(&key) == MBEDTLS_PK_RSA,
        "the signing key is no unencrypted RSA key in PEM form");

    Bytes signature(mbedtls_pk_get_len(&key));
    ByteWriter file = bytes_;
    WriteRecordHeader(file, "signature", BundleRecordType::Signature, signature.size());

    std::array<uint8_t, 20> digest{};
    size_t length = 0;
    Require(mbedtls_sha1_ret(file.View().data(), file.Size(), digest.data()) == 0 &&
                mbedtls_pk_sign(&key, MBEDTLS_MD_SHA1, digest.data(), digest.size(), signature.data(),
                                &length, RandomBytes, nullptr) == 0,
            "signing failed");
    return file.Append(signature).Take();
}

}  // namespace vyrdax::tools
