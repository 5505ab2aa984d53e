// The error texts in the language in force. Only what differs from English is stored, so the English table
// holds no memory and needs no clean-up when the library is unloaded.
//
// Any number of threads may read a table, but none while it is being filled.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "catalogue/errors.h"

namespace vyrdax {

class cvyrLocalizedFile;

// The texts of one network: first that of an unknown error, then one for each kind that has its own.
using NetworkErrorTexts = std::array<std::u16string, 21>;

class ErrorDescriptionTable {
public:
    static constexpr std::string_view kUnlistedShortText = "Undefined dravik DLL Error %d";
    static constexpr std::string_view kUnlistedLongText = "This error is not described by the dravik DLL.";
    static constexpr std::string_view kProductName = "dravik 3G";

    // Fills the table anew from `file`. With null it is filled in English, unless it is filled already.
    void Load(cvyrLocalizedFile* file);

    // The translation of one of the texts above or of a translatable row.
    std::u16string GetText(std::string_view english) const;
    // A network without texts of its own gets those of kNoNetwork. False, with a text that says so, when the
    // table was never filled.
    bool GetNetworkErrorText(std::u16string& text, NetworkId network, NetworkErrorKind kind) const;

    static NetworkErrorTexts BuildNetworkRecord(cvyrLocalizedFile& file, NetworkId network);

private:
    void FillTexts(cvyrLocalizedFile& file);
    void FillNetwork(cvyrLocalizedFile& file, NetworkId network);
    void Store(const std::u16string& english, const std::u16string& translation);
    std::u16string Translate(const std::u16string& english) const;

    bool filled_ = false;
    std::map<std::u16string, std::u16string> translations_;
};

}  // namespace vyrdax
