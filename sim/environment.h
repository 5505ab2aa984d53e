// What the library finds around it in a simulation: a private root with options and keys, and the
// development bundle. Everything here throws std::runtime_error when it cannot do its job.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/chips.h"
#include "messages/handshake/challenge_response.h"

namespace vyrdax::sim {

// A new, empty VYRDAX_ROOT for this process and its children, removed at the end. A test has one already.
class PrivateRoot {
public:
    PrivateRoot();
    PrivateRoot(const PrivateRoot&) = delete;
    PrivateRoot& operator=(const PrivateRoot&) = delete;
    ~PrivateRoot();

private:
    std::string folder_;
};

// Without a root, the options and the devices would be the real ones.
void RequireRoot();

// Keeps the library off the real network and points it at the development bundle.
void PrepareEnvironment();

// Makes a library of sim/vendor/ the one that this process and its children find under that file name.
void LoadStandIn(const std::string& file_name);
// For a test that holds the library itself, so as to do without it later.
std::string StandInPath(const std::string& file_name);

// Refuses to write anywhere but under VYRDAX_ROOT.
void SetOption(std::string_view name, std::string_view value);

// The handshake secrets of a model or chip, as the options have them. Missing ones are made up at random
// and written there, so ask before the library needs them.
HandshakeSecrets ProvideSecrets(uint8_t model);

// The version word that a chip reports when it runs the development bundle's image.
uint32_t DevelopmentVersionWord(ChipId chip);

}  // namespace vyrdax::sim
