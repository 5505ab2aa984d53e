/*
 * Prepares what the library reads from its surroundings in a simulation: environment variables,
 * option values and handshake secrets. SetOption and ProvideSecrets refuse to go on without
 * VYRDAX_ROOT, which a PrivateRoot sets or the process inherits, so that has to be in place first.
 * Failures pass through Require and end as exceptions.
 */
#include "sim/environment.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/options/options.h"
#include "platform/os/paths.h"
#include "platform/os/random.h"
#include "platform/os/system.h"
#include "tools/firmware/development_images.h"

namespace vyrdax::sim {
namespace {

void Require(bool holds, const std::string& otherwise) {
    if (!holds) throw std::runtime_error(otherwise);
}

// Setting a variable races with every thread that reads one, so leave it alone when it is right.
void SetVariable(const char* name, std::string_view value) {
    const char* present = std::getenv(name);
    if (!present || present != value) setenv(name, std::string(value).c_str(), 1);
}

}  // namespace

PrivateRoot::PrivateRoot()
    : folder_(std::filesystem::absolute(std::filesystem::temp_directory_path()) / "vyrdax-sim-XXXXXX") {
    // mkdtemp replaces the six X's in place, so folder_ holds the real name from here on. If it
    // fails, the constructor throws and the destructor does not run.
    Require(mkdtemp(folder_.data()) != nullptr, "cannot make the folder " + folder_);
    SetVariable("VYRDAX_ROOT", folder_);
}

PrivateRoot::~PrivateRoot() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void RequireRoot() {
    Require(os::RootFolder().has_value(), "a simulation needs VYRDAX_ROOT");
}

void PrepareEnvironment() {
    SetOption("DiscoverOnEthernet", "0");
    SetVariable("OSTV3_EXE_DIR", VYRDAX_DEVELOPMENT_BUNDLE_DIR);
}

// A running process does not read its search path again, but finds by name what it has already loaded.
void LoadStandIn(const std::string& file_name) {
    const std::string folder = VYRDAX_STAND_IN_DIR;
    Require(dlopen(StandInPath(file_name).c_str(), RTLD_NOW | RTLD_LOCAL), "cannot load " + file_name);
    const std::string search_path = os::GetEnvironment("LD_LIBRARY_PATH").value_or("");
    if (search_path.starts_with(folder)) return;
    // An empty path gets no colon, since the loader takes an empty entry for the current
    // directory.
    SetVariable("LD_LIBRARY_PATH", search_path.empty() ? folder : folder + ':' + search_path);
}

std::string StandInPath(const std::string& file_name) {
    return VYRDAX_STAND_IN_DIR "/" + file_name;
}

void SetOption(std::string_view name, std::string_view value) {
    RequireRoot();
    Require(WriteOptionValue(name, value), "cannot write the option " + std::string(name));
}

HandshakeSecrets ProvideSecrets(uint8_t model) {
    RequireRoot();
    if (ReadOptionValue(HandshakeKeyOption(model))) {
        if (const auto secrets = ReadHandshakeSecrets(model)) return *secrets;
    }
    HandshakeSecrets secrets;
    // This fills the words too. If another model has already stored shared ones, they are put back
    // below, or writing these would change that model's secrets.
    Require(os::FillRandom(MutableBytesOf(secrets)), "the system has no randomness to give");
    // All models share the key words.
    if (ReadOptionValue(kKeyWordOptions[0])) secrets.words = ReadKeyWords().value_or(secrets.words);
    Require(WriteHandshakeSecrets(model, secrets), "cannot write the handshake secrets");
    return secrets;
}

uint32_t DevelopmentVersionWord(ChipId chip) {
    const auto& version = tools::kDevelopmentVersion;
    // A version of 1, 2, 3 gives 0x0102, or 0x010203 for the chip that also reports the third
    // part.
    const uint32_t word = version[0] << 8 | version[1];
    return chip == chip::kPhyEnt11100 ? word << 8 | version[2] : word;
}

}  // namespace vyrdax::sim
