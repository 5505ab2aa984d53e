#include "firmware/bundle/bundle_reader.h"

#include <mbedtls/x509_crt.h>

#include <algorithm>
#include <array>
#include <memory>

#include "firmware/bundle/background_sha1.h"
#include "firmware/bundle/bundle_format.h"
#include "firmware/images/image_table.h"
#include "platform/os/large_block.h"

namespace vyrdax {
namespace {

using Status = FirmwareLoaderStatus;
using Detail = FirmwareLoadDetail;
using Digest = BackgroundSha1::Digest;

// Small enough to be hashed while it is still in the processor's cache.
constexpr size_t kChunkSize = size_t{256} * 1024;

// Passes everything that it reads through SHA-1, which hashes the images on a thread of its own while the
// rest of the file is read.
class HashingReader {
public:
    explicit HashingReader(BundleSource& source) : source_(source) {}

    // Hashes a copy: the caller may reuse the place of `bytes`.
    bool ReadExact(MutableByteView bytes) {
        if (!source_.ReadExact(bytes)) return false;
        sha1_.AddCopy(bytes);
        return true;
    }

    std::optional<uint8_t> ReadByte() {
        std::array<uint8_t, 1> byte{};
        return ReadExact(byte) ? ByteReader(byte).U8() : std::nullopt;
    }

    std::optional<uint32_t> ReadU32() {
        std::array<uint8_t, 4> bytes{};
        return ReadExact(bytes) ? ByteReader(bytes).U32Le() : std::nullopt;
    }

    // Empty text is a failure.
    std::optional<std::string> ReadText(uint8_t length) {
        Bytes text(length);
        if (length == 0 || !ReadExact(text)) return std::nullopt;
        return std::string(AsText(text));
    }

    // Straight into its final place. All blocks share one piece of memory, as large as the rest of the
    // file. An empty block is a failure.
    std::optional<ImageBuffer> ReadBlock(uint32_t length) {
        if (length == 0 || length > Remaining()) return std::nullopt;
        if (!memory_) {
            memory_ = os::AllocateLargeBlock(Remaining());
            if (memory_) unused_ = {memory_.get(), Remaining()};
        }
        if (length > unused_.size()) return std::nullopt;
        MutableByteView block = unused_.first(length);
        unused_ = unused_.subspan(length);
        const ImageBuffer image(memory_, block);
        for (; !block.empty(); block = block.subspan(std::min(block.size(), kChunkSize))) {
            const MutableByteView chunk = block.first(std::min(block.size(), kChunkSize));
            if (!source_.ReadExact(chunk)) return std::nullopt;
            sha1_.AddLasting(chunk);
        }
        return image;
    }

    Digest DigestSoFar() { return sha1_.DigestSoFar(); }

    uint64_t Remaining() const { return source_.Remaining(); }

private:
    BundleSource& source_;
    std::shared_ptr<uint8_t> memory_;
    MutableByteView unused_;
    // Before the memory goes, the thread that reads it has ended.
    BackgroundSha1 sha1_;
};

class Certificate {
public:
    Certificate() { mbedtls_x509_crt_init(&certificate_); }
    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;
    ~Certificate() { mbedtls_x509_crt_free(&certificate_); }

    bool Parse(const std::string& pem) {
        // mbed TLS knows PEM by the terminator being counted.
        return mbedtls_x509_crt_parse(&certificate_, AsBytes(pem).data(), pem.size() + 1) == 0;
    }

    bool Verifies(const Digest& digest, ByteView signature) {
        return mbedtls_pk_verify(&certificate_.pk, MBEDTLS_MD_SHA1, digest.data(), digest.size(),
                                 signature.data(), signature.size()) == 0;
    }

private:
    mbedtls_x509_crt certificate_{};
};

// The keys of one kind that have had no record yet, by hash.
class AwaitedKeys {
public:
    void Add(std::string_view key) { keys_[BundleKeyHash(key)] = key; }

    // Only the first record of a known key fills a cell. False when there was no value to read.
    template <typename Value>
    bool Fill(std::map<uint32_t, Value>& cells, uint32_t hash, std::optional<Value> value) {
        if (!value) return false;
        if (keys_.erase(hash) != 0) cells[hash] = std::move(*value);
        return true;
    }

    void Report(Detail kind, BundleReading& reading) const {
        for (const auto& [hash, key] : keys_) {
            reading.details[kind].push_back(key);
            reading.status = Status::MissingData;
        }
    }

private:
    std::map<uint32_t, std::string> keys_;
};

// Each step returns the failure that ends the load, or Ok to go on.
class BundleParser {
public:
    BundleParser(BundleSource& source, const BundleTrust& trust) : input_(source), trust_(trust) {
        for (const ImageRow& row : ImageTable()) {
            arrays_.Add(row.key);
            sizes_.Add(BundleSizeKey(row.key));
            if (!row.HasVersionKeys()) continue;
            versions_.Add(row.version_keys.major_key);
            versions_.Add(row.version_keys.minor_key);
        }
    }

    BundleReading Read(std::string_view expected_version) && {
        Status failure = ReadHeader(expected_version);
        if (failure == Status::Ok) failure = ReadRecords();
        if (failure != Status::Ok) {
            reading_.status = failure;
            return std::move(reading_);
        }
        reading_.cells = std::move(staged_);
        arrays_.Report(Detail::MissingArray, reading_);
        sizes_.Report(Detail::MissingSize, reading_);
        versions_.Report(Detail::MissingVersion, reading_);
        return std::move(reading_);
    }

private:
    void NoteMismatch(Detail kind, std::string_view expected, std::string_view found) {
        reading_.status = Status::VersionMismatch;
        reading_.details[kind] = {std::string(expected), std::string(found)};
    }

    Status ReadHeader(std::string_view expected_version) {
        const auto length = input_.ReadByte();
        if (!length) return Status::NoVersionLength;
        const auto text = input_.ReadText(*length);
        if (!text) return Status::NoVersionText;

        const std::string_view version = UpToNul(*text);
        reading_.version_text = version;
        if (version != expected_version) NoteMismatch(Detail::VersionMismatch, expected_version, version);
        return BundleHasId(version) ? ReadId() : Status::Ok;
    }

    Status ReadId() {
        const auto length = input_.ReadByte();
        if (!length) return Status::NoIdLength;
        const auto id = input_.ReadText(*length);
        if (!id) return Status::NoIdText;

        // Either id may be given in short.
        if (!id->starts_with(trust_.id) && !trust_.id.starts_with(*id)) {
            NoteMismatch(Detail::IdMismatch, trust_.id, *id);
        }
        return Status::Ok;
    }

    Status ReadRecords() {
        while (true) {
            if (input_.Remaining() < kBundleRecordHeaderSize) return Status::CorruptHeader;
            std::array<uint8_t, kBundleRecordHeaderSize> bytes{};
            if (!input_.ReadExact(bytes)) return Status::SignatureFailure;
            ByteReader header(bytes);
            const uint32_t key = header.U32Le().value_or(0);
            const auto type = static_cast<BundleRecordType>(header.U8().value_or(0));
            const uint32_t length = header.U32Le().value_or(0);

            if (type == BundleRecordType::Signature) return CheckSignature(length);
            if (const Status failure = ReadPayload(key, type, length); failure != Status::Ok) return failure;
        }
    }

    Status ReadPayload(uint32_t key, BundleRecordType type, uint32_t length) {
        switch (type) {
            case BundleRecordType::Array:
                return arrays_.Fill(staged_.arrays, key, input_.ReadBlock(length)) ? Status::Ok
                                                                                   : Status::CorruptArray;
            case BundleRecordType::Size:
                return sizes_.Fill(staged_.sizes, key, input_.ReadU32()) ? Status::Ok : Status::CorruptSize;
            case BundleRecordType::Version:
                return versions_.Fill(staged_.versions, key, input_.ReadByte()) ? Status::Ok
                                                                                : Status::CorruptVersion;
            default:
                return Status::UnknownRecordType;
        }
    }

    Status CheckSignature(uint32_t length) {
        Certificate certificate;
        if (!certificate.Parse(std::string(trust_.certificate))) return Status::CertificateFailure;
        const Digest digest = input_.DigestSoFar();
        const auto signature = input_.ReadBlock(length);
        return signature && certificate.Verifies(digest, signature->View()) ? Status::Ok
                                                                            : Status::SignatureFailure;
    }

    HashingReader input_;
    BundleTrust trust_;
    AwaitedKeys arrays_;
    AwaitedKeys sizes_;
    AwaitedKeys versions_;
    BundleCells staged_;
    BundleReading reading_;
};

}  // namespace

BundleReading ReadBundle(BundleSource& source, std::string_view expected_version, const BundleTrust& trust) {
    return BundleParser(source, trust).Read(expected_version);
}

}  // namespace vyrdax
