// What loading a firmware bundle reports. Hosts see these numbers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vyrdax {

// A later event replaces an earlier one: a version mismatch followed by a missing key ends as MissingData.
enum class FirmwareLoaderStatus : uint32_t {
    Ok = 0,
    VersionMismatch = 1,  // the version text or the id differs; the load went on
    FileNotFound = 2,
    NoVersionLength = 3,
    NoVersionText = 4,
    NoIdLength = 5,
    NoIdText = 6,
    CorruptHeader = 7,  // the file ends in a record header, or without a signature record
    CorruptArray = 8,
    CorruptSize = 9,
    CorruptVersion = 10,
    CertificateFailure = 11,
    SignatureFailure = 12,
    UnknownRecordType = 13,
    MissingData = 14,  // verified, but some keys had no record
    UsePath = 16,      // on entry only: the text is a path
};

enum class FirmwareLoadDetail : uint32_t {
    // The keys without a record, in ascending order of their hashes.
    MissingArray = 0,
    MissingSize = 1,
    MissingVersion = 2,
    // What was expected, then what the bundle holds.
    VersionMismatch = 3,
    IdMismatch = 4,
};

using FirmwareLoadDetails = std::map<FirmwareLoadDetail, std::vector<std::string>>;

}  // namespace vyrdax
