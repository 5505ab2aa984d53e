/*
 * Builds signed firmware bundles in memory or on disk, loads them, and checks the status, the
 * details and the images held afterwards. Many tests follow one image, talmo2_core, whose text
 * shows which bundle it came from. What is loaded is shared by the whole process: the fixture
 * unloads it before a test, and a later load starts from what the earlier ones left. A bundle with
 * only some of the images ends in MissingData, yet its images are taken, and several tests rely on
 * that.
 */
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "firmware/bundle/bundle_reader.h"
#include "platform/files/zip_archive.h"
#include "tests/firmware/firmware_test.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;
using Status = FirmwareLoaderStatus;
using Detail = FirmwareLoadDetail;
using Type = BundleRecordType;
using Bundle = FirmwareTest;

constexpr std::string_view kKey = "talmo2_core";

std::string ImageText() {
    return std::string(AsText(GetBundleImage(kKey).View()));
}

// Takes the bundle by value, so calls can be nested; the records of the inner call then come
// first. The key must be in the image table, as the result of the lookup is dereferenced.
tools::BundleBuilder WithImage(std::string_view image, tools::BundleBuilder bundle = NewBundle()) {
    bundle.AddImage(*FindImageByKey(kKey), AsBytes(image), {5, 3});
    return bundle;
}

// Fills in the development images so that no key is missing and a load can end in Ok. An image put
// in before still wins, because the first record of a key counts.
Bytes Complete(tools::BundleBuilder bundle) {
    tools::AddDevelopmentImages(bundle);
    return SignBundle(bundle);
}

// The firmware that a device would end up with.
Bytes Unpack(const ImageRow& row, ByteView image) {
    // A raw image is the firmware itself, a zip holds it as entry 0, and the rest are read as QFX,
    // whose record data are joined in order. A zip that cannot be read gives no bytes, so the
    // caller's comparison fails.
    if (row.format == ImageFormat::Raw) return {image.begin(), image.end()};
    if (row.format == ImageFormat::Zip) {
        const auto zip = ZipArchive::OpenMemory(image);
        return zip ? zip->Read(0).value_or(Bytes()) : Bytes();
    }
    ByteWriter firmware;
    CQFXDecoder decoder;
    for (const QFXRecord& record : decoder.GetRecordsFromBuffer(image, true))
        firmware.Append(record.GetData());
    return firmware.Take();
}

TEST_F(Bundle, KeysHashAsTheFormatSaysAndNeverCollide) {
    EXPECT_EQ(BundleKeyHash("talmo2_core"), 0x7A05C6DCU);
    std::set<uint32_t> hashes;
    for (const ImageRow& row : ImageTable()) {
        // An image adds two hashes, or four if it has version keys. All go into one set, so a
        // collision between two different keys leaves fewer than 214.
        hashes.insert({BundleKeyHash(row.key), BundleKeyHash(BundleSizeKey(row.key))});
        if (!row.HasVersionKeys()) continue;
        hashes.insert({BundleKeyHash(row.version_keys.major_key), BundleKeyHash(row.version_keys.minor_key)});
    }
    EXPECT_EQ(hashes.size(), 214);
}

TEST_F(Bundle, TheDevelopmentBundleCarriesEveryImageWellFormed) {
    FirmwareLoadDetails details = {{Detail::MissingArray, {"stale"}}};
    ASSERT_EQ(LoadBundle(AsBytes(ReadFile(DevelopmentBundlePath())), &details), Status::Ok);
    EXPECT_TRUE(details.empty());
    EXPECT_EQ(GetFirmwareBinaryVersionString(), build::kVersionText);
    for (const ImageRow& row : ImageTable()) {
        EXPECT_EQ(Unpack(row, GetBundleImage(row.key).View()), tools::DevelopmentFirmware(row)) << row.key;
    }
}

TEST_F(Bundle, TheSignatureIsOneThatOpensslAccepts) {
    const std::string file = ReadFile(DevelopmentBundlePath());
    // The signature is the last 128 bytes of the file and covers all that precedes it, the header
    // of its own record included.
    WriteFile(Root() / "signed", file.substr(0, file.size() - 128));
    WriteFile(Root() / "signature", file.substr(file.size() - 128));
    const std::string command = "cd '" + Root().string() + "' && openssl dgst -sha1 -prverify '" +
                                (BuildDir() / "signing/key.pem").string() + "' -signature signature signed";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(Bundle, TheToolPacksAFolderAndRefusesAnIncompleteOne) {
    for (const ImageRow& row : ImageTable()) {
        const std::string name(row.file_name.empty() ? row.key : row.file_name);
        // The content repeats the file name, so the loaded text shows that the tool matched the
        // file to its key.
        WriteFile(Root() / "images" / name, "image " + name);
        if (row.HasVersionKeys()) WriteFile(Root() / "images" / (name + ".version"), "7.12\n");
    }
    const std::string command =
        "cd '" + Root().string() + "' && '" + (BuildDir() / "bin/vyrdax-bundle").string() + "' out " +
        std::string(build::kVersionText) + ' ' + std::string(BuiltInBundleTrust().id) + " '" +
        (BuildDir() / "signing/key.pem").string() + "' images";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(LoadBundle(AsBytes(ReadFile(Root() / "out"))), Status::Ok);
    EXPECT_EQ(ImageText(), "image talmo2_core.qfx");
    EXPECT_EQ(GetBundleImageVersion(kKey), (MajorMinor{7, 12}));

    std::filesystem::remove(Root() / "images/tovelCoreLoader");
    EXPECT_NE(std::system(command.c_str()), 0);
}

TEST_F(Bundle, IsLookedForByVersionFirstOrTakenByPath) {
    setenv("OSTV3_EXE_DIR", Root().c_str(), 1);
    std::string text = "9.1.2.3";
    auto status = Status::CorruptSize;
    FirmwareLoadDetails details;
    EXPECT_FALSE(LoadFirmwareBinary(text, status, details));
    EXPECT_EQ(status, Status::FileNotFound);
    EXPECT_EQ(GetFirmwareBinaryVersionString(), "");

    // Both bundles are complete and signed, so only the order of the search decides: the file with
    // the wanted version in its name wins over fw.bin.
    WriteFile(Root() / "fw.bin", AsText(Complete(WithImage("plain", NewBundle("9.0.0.0")))));
    WriteFile(Root() / "fw.9.1.2.3.bin", AsText(Complete(WithImage("versioned", NewBundle("9.1.2.3")))));
    EXPECT_TRUE(LoadFirmwareBinary(text, status, details));
    EXPECT_EQ(ImageText(), "versioned");

    // With UsePath the text goes in as a path and comes out as the version found there. The
    // mismatch makes the call return false, yet the image of that bundle is in use afterwards.
    text = Root() / "fw.bin";
    status = Status::UsePath;
    EXPECT_FALSE(LoadFirmwareBinary(text, status, details));
    EXPECT_EQ(status, Status::VersionMismatch);
    EXPECT_EQ(text, "9.0.0.0");
    EXPECT_THAT(details[Detail::VersionMismatch], ElementsAre(Root() / "fw.bin", "9.0.0.0"));
    EXPECT_EQ(ImageText(), "plain");
}

TEST_F(Bundle, AnIdMayBeShortenedButNotDiffer) {
    const std::string id(BuiltInBundleTrust().id);
    EXPECT_EQ(LoadBundle(Complete({build::kVersionText, id.substr(0, 5)})), Status::Ok);

    FirmwareLoadDetails details;
    EXPECT_EQ(LoadBundle(Complete({build::kVersionText, "other"}), &details), Status::VersionMismatch);
    EXPECT_EQ(details, (FirmwareLoadDetails{{Detail::IdMismatch, {id, "other"}}}));

    // The id differs here too, but for a bundle of this version only the version is reported. The
    // IdMismatch left in the map by the load before must be gone.
    EXPECT_EQ(LoadBundle(Complete({"3.8.4.46", "never written"}), &details), Status::VersionMismatch);
    EXPECT_FALSE(details.contains(Detail::IdMismatch));
}

TEST_F(Bundle, MissingKeysAreListedByHashAndKeepTheirEarlierValues) {
    LoadDevelopmentBundle();
    auto bundle = NewBundle("9.0.0.0");
    for (const ImageRow& row : ImageTable()) {
        if (row.key != kKey) bundle.AddImage(row, AsBytes("x"));
    }
    FirmwareLoadDetails details;
    EXPECT_EQ(LoadBundle(SignBundle(bundle), &details), Status::MissingData);
    EXPECT_THAT(details[Detail::MissingArray], ElementsAre("talmo2_core"));
    EXPECT_THAT(details[Detail::MissingSize], ElementsAre("sizeof_talmo2_core"));
    EXPECT_THAT(details[Detail::MissingVersion],
                ElementsAre("talmo2_core_version_major", "talmo2_core_version_minor"));
    // The image left out keeps its development value, while the others are already replaced, as
    // the size of 1 shows: a load with missing data is not undone.
    EXPECT_EQ(ImageText(), AsText(tools::DevelopmentFirmware(*FindImageByKey(kKey))));
    EXPECT_EQ(GetBundleImage("tovelCoreLoader").Size(), 1);
}

TEST_F(Bundle, OnlyTheFirstRecordOfAKeyAndItsOwnTypeCounts) {
    auto bundle = NewBundle();
    // An unknown key is passed over, and an array under the key of a size is not taken for that
    // size, so neither disturbs the image that follows.
    bundle.AddRecord("unknown", Type::Array, AsBytes("?"))
        .AddRecord("sizeof_talmo2_core", Type::Array, AsBytes("?"));
    Bytes file = SignBundle(WithImage("second", WithImage("first", bundle)));
    // A byte after the signature is not read as the start of another record, or the status would
    // be CorruptHeader.
    file.push_back(0xEE);
    EXPECT_EQ(LoadBundle(file), Status::MissingData);
    EXPECT_EQ(ImageText(), "first");
}

TEST_F(Bundle, ASizeBeyondItsBlockMeansNoImage) {
    for (const auto& [size, expected] : {std::pair{3U, "abc"}, {7U, ""}}) {
        auto bundle = NewBundle();
        // This size comes before the one written with the image and therefore counts. Of the six
        // bytes of abcdef, 3 gives abc, while 7 is more than the block holds and gives an empty
        // image.
        bundle.AddRecord(BundleSizeKey(kKey), Type::Size, ByteWriter().U32Le(size).View());
        LoadBundle(SignBundle(WithImage("abcdef", bundle)));
        EXPECT_EQ(ImageText(), expected);
    }
}

TEST_F(Bundle, EachKindOfDamageHasItsStatusAndChangesNoImage) {
    LoadBundle(SignBundle(WithImage("verified")));
    const auto text = [](std::string_view bytes) { return ByteWriter().Append(AsBytes(bytes)); };
    // Ends an unsigned bundle with a hand-made record header of nine bytes: four for the key hash,
    // one for the type and four for the length. The caller adds the contents, which may be shorter
    // than that length.
    const auto record = [](uint8_t type, uint32_t length) {
        return ByteWriter().Append(WithImage("unsigned").Unsigned()).U32Le(1).U8(type).U32Le(length);
    };
    Bytes tampered = SignBundle(WithImage("unsigned", NewBundle("9.0.0.0")));
    // The signature record takes 9 + 128 = 137 bytes, so the byte at 138 from the end is the last
    // one before it. Flipping a bit there keeps the layout and spoils only the signature.
    tampered[tampered.size() - 138] ^= 1;

    // In the texts, \010 is an octal escape for the length byte 8, and the version follows it.
    // Records of type 1 and 2 are read by a fixed width, not by their stated length: with type 1
    // and length 100, four bytes are the size and the other 8 are too few for the next nine-byte
    // header, hence CorruptHeader. The tampered bundle must stay last, as the check after the loop
    // expects its version.
    const std::pair<ByteWriter, Status> cases[] = {
        {text(""), Status::NoVersionLength},
        {text("").U8(0), Status::NoVersionText},
        {text("\0101.0"), Status::NoVersionText},
        {text("\0103.8.4.47"), Status::NoIdLength},
        {text("\0103.8.4.47").U8(0), Status::NoIdText},
        {text("\0103.8.4.46"), Status::CorruptHeader},
        {record(2, 100).U8(1), Status::CorruptHeader},
        {record(1, 100).U32Le(1).Fill(8), Status::CorruptHeader},
        {record(0, 0).Fill(9), Status::CorruptArray},
        {record(0, 0xFFFFFFFF).Fill(9), Status::CorruptArray},
        {record(1, 4).Fill(3), Status::CorruptSize},
        {record(2, 1), Status::CorruptVersion},
        {record(4, 1).Fill(1), Status::UnknownRecordType},
        {record(3, 0), Status::SignatureFailure},
        {record(3, 0xFFFFFFFF).Fill(128), Status::SignatureFailure},
        {record(3, 128).Fill(128, 1), Status::SignatureFailure},
        {text(AsText(tampered)), Status::SignatureFailure},
    };
    for (const auto& [file, status] : cases) {
        SCOPED_TRACE(testing::PrintToString(AsText(file.View())));
        EXPECT_EQ(LoadBundle(file.View()), status);
        EXPECT_EQ(ImageText(), "verified");
    }
    // The version text is set even by a bundle that fails its signature, so it names the refused
    // bundle while the image is still the verified one.
    EXPECT_EQ(GetFirmwareBinaryVersionString(), "9.0.0.0");
}

TEST_F(Bundle, ABadCertificateVerifiesNothing) {
    struct Source : BundleSource {
        uint64_t Remaining() const override { return reader.Remaining(); }
        bool ReadExact(MutableByteView to) override {
            // If fewer bytes are left than wanted, the empty view copies nothing and the sizes
            // differ, so a short read returns false.
            return CopyBytes(reader.Take(to.size()).value_or(ByteView()), to) == to.size();
        }
        // Stays declared before reader, which is built from it, as members are initialised in the
        // order of their declaration.
        Bytes file = SignBundle(WithImage("image"));
        ByteReader reader{file};
    } source;
    const BundleReading reading = ReadBundle(source, "", {.certificate = "none", .id = "id"});
    EXPECT_EQ(reading.status, Status::CertificateFailure);
    EXPECT_TRUE(reading.cells.arrays.empty());
}

TEST_F(Bundle, AReaderKeepsAWholeImageWhileOtherBundlesAreLoaded) {
    const Bytes bundles[] = {SignBundle(WithImage("short")), SignBundle(WithImage("much longer"))};
    LoadBundle(bundles[0]);
    const ImageBuffer held = GetBundleImage(kKey);
    std::atomic<bool> done = false;
    // The two texts differ in length, so a read that mixed the size of one bundle with the bytes
    // of the other would match neither.
    std::thread reader([&] {
        while (!done) ASSERT_THAT(ImageText(), testing::AnyOf("short", "much longer"));
    });
    for (size_t i = 1; i < 40; ++i) LoadBundle(bundles[i % 2]);
    done = true;
    reader.join();
    // The held buffer must outlast 39 further loads and this unload with the bytes of the first
    // bundle.
    UnloadFirmwareBinary();
    EXPECT_EQ(AsText(held.View()), "short");
}

}  // namespace
}  // namespace vyrdax::test
