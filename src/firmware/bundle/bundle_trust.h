// What proves that a bundle is the maker's own.
#pragma once

#include <string_view>

namespace vyrdax {

struct BundleTrust {
    std::string_view certificate;  // X.509 in PEM form; its RSA key verifies the signature
    std::string_view id;
};

// Fixed when the library is built; see cmake/bundle_trust.cmake.
BundleTrust BuiltInBundleTrust();

}  // namespace vyrdax
