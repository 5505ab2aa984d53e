#include "api/library/bundle_search.h"

#include <vector>

#include "firmware/bundle/bundle.h"
#include "platform/files/paths.h"
#include "platform/log/api_log.h"
#include "platform/os/paths.h"

namespace vyrdax {
namespace {

using Status = FirmwareLoaderStatus;

struct Place {
    std::string folder;  // empty when it is not known
    bool versioned;
    std::string_view log_when_missing;
};

std::vector<Place> Places() {
    const std::string library = GetFolderPart(os::LibraryPath());
    const std::string program = GetFolderPart(os::ExecutablePath());
    return {
        {library, true, "fw.x.x.x.x.bin load failed in the DLL path"},
        {library, false, "fw.bin load failed in the DLL path"},
        {program, true, "fw.x.x.x.x.bin load failed in the EXE path"},
        {program, false, "fw.bin load failed in the EXE path"},
        {os::SystemPath("/usr/local/lib"), true, "fw.x.x.x.x.bin load failed in the System path"},
        {os::SystemPath("/usr/lib"), false, ""},
    };
}

void Log(std::string_view text) {
    ApiLog("InitializeDaxAPI()", LogKind::Message, text);
}

bool LoadByVersion(std::string_view version) {
    std::string text(version);
    Status status = Status::Ok;
    FirmwareLoadDetails details;
    return LoadFirmwareBinary(text, status, details);
}

Status LoadByPath(std::string path, std::string_view version) {
    Status status = Status::UsePath;
    FirmwareLoadDetails details;
    if (LoadFirmwareBinary(path, status, details) || status != Status::VersionMismatch) return status;

    // Every good bundle ends here, since the loader took the path for the version; it has now put the
    // bundle's version in the path's place. The same status also stands for another maker's bundle.
    Log("fw.bin load failed in the System path");
    return path == version && !details.contains(FirmwareLoadDetail::IdMismatch) ? Status::Ok : status;
}

std::string_view DetailPrefix(FirmwareLoadDetail kind) {
    switch (kind) {
        case FirmwareLoadDetail::MissingArray:
            return "\tArray missing: ";
        case FirmwareLoadDetail::MissingSize:
            return "\tSizeof missing: ";
        case FirmwareLoadDetail::MissingVersion:
            return "\tVersion missing: ";
        default:
            return "";
    }
}

constexpr std::pair<Status, std::string_view> kStatusTexts[] = {
    {Status::Ok, "No error"},
    {Status::VersionMismatch, "Version mismatch"},
    {Status::FileNotFound, "File not found"},
    {Status::NoVersionLength, "Version string not found"},
    {Status::NoVersionText, "Version string length not found"},
    {Status::CorruptHeader, "File contains corrupt header"},
    {Status::CorruptArray, "File contains corrupt array"},
    {Status::CorruptSize, "File sizeof failure"},
    {Status::CorruptVersion, "File failed to read version"},
    {Status::CertificateFailure, "File certificate failure"},
    {Status::SignatureFailure, "File signature failure"},
    {Status::UnknownRecordType, "File unknown type failure"},
    {Status::MissingData, "File missing data"},
};

}  // namespace

FirmwareLoaderStatus SearchFirmwareBundle(std::string_view version) {
    if (LoadByVersion(version)) return Status::Ok;

    const std::string versioned_name = "fw." + std::string(version) + ".bin";
    for (const Place& place : Places()) {
        if (!place.folder.empty()) {
            // A file that is there ends the search, good or not: a damaged bundle must not go unnoticed.
            const Status status =
                LoadByPath(JoinPath(place.folder, place.versioned ? versioned_name : "fw.bin"), version);
            if (status != Status::FileNotFound) return status;
        }
        if (!place.log_when_missing.empty()) Log(place.log_when_missing);
    }
    return Status::FileNotFound;
}

std::string_view FirmwareLoaderErrorText(FirmwareLoaderStatus status) {
    for (const auto& [known, text] : kStatusTexts) {
        if (known == status) return text;
    }
    return "Unknown Error";
}

std::string FirmwareLoadDetailsText(const FirmwareLoadDetails& details) {
    std::string lines;
    for (const auto& [kind, texts] : details) {
        for (const std::string& text : texts) lines.append(DetailPrefix(kind)).append(text).append("\n");
    }
    return lines;
}

}  // namespace vyrdax
