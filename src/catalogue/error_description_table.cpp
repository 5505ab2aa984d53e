#include "catalogue/error_description_table.h"

#include <algorithm>

#include "catalogue/error_rows.h"
#include "catalogue/localized_file.h"
#include "platform/text/encoding.h"

namespace vyrdax {
namespace {

using enum NetworkErrorKind;

struct KindText {
    NetworkErrorKind kind;
    std::u16string_view text;
};

constexpr std::array<KindText, std::tuple_size_v<NetworkErrorTexts>> kKindTexts = {{
    {Unknown, u"Unknown Error"},
    {RxBufferOverflow, u"Receive Buffer Overflow"},
    {TxBufferOverflow, u"Transmit Buffer Overflow"},
    {TxReportBufferOverflow, u"Transmit Report Buffer Overflow"},
    {DriverOverflow, u"Driver Overflow"},
    {NotEnabled, u"Network Not Enabled"},
    {BadSettings, u"Settings not set correctly"},
    {PreemptionNotEnabled, u"Preemption Mode not enabled in the hardware"},
    {TxNotSupportedInMode, u"Transmit is not supported in this mode"},
    {JumboFramesNotSupported, u"Jumbo Ethernet Frames not supported"},
    {TxBufferUnderrun, u"Transmit Buffer Underrun"},
    {ManagerConnectFailed, u"Failed to Connect to Managers with settings"},
    {ManagerInvalidState, u"Connected to Managers in a Invalid State"},
    {ManagerConnectTimeout, u"Timeout while attempting to connect to Managers"},
    {UndersizedFrame, u"Undersized frame dropped"},
    {OversizedFrame, u"Oversized frame dropped"},
    {ManagerKeyMismatch, u"Mismatch between key in manager to stored key"},
    {BusFailure, u"Bus failure"},
    {TapOverflow, u"Tap Overflow"},
    {TxWithoutLink, u"Attempted Ethernet transmit without link"},
    {Locked, u"Network locked by another application"},
}};

std::u16string_view EnglishText(NetworkErrorKind kind) {
    if (kind == ManagerTxNotSupported) kind = TxNotSupportedInMode;
    const auto* const found = std::ranges::find(kKindTexts, kind, &KindText::kind);
    return (found != kKindTexts.end() ? *found : kKindTexts.front()).text;
}

bool HasErrorTexts(const NetworkDefinition* network) {
    return network != nullptr && network->type != NetworkType::Mdio && network->type != NetworkType::Most &&
           network->type != NetworkType::Uart;
}

}  // namespace

void ErrorDescriptionTable::Load(cvyrLocalizedFile* file) {
    if (file == nullptr && filled_) return;
    cvyrEmptyLocalizedFile english;
    FillTexts(file != nullptr ? *file : english);
    filled_ = true;
}

void ErrorDescriptionTable::FillTexts(cvyrLocalizedFile& file) {
    const auto fill = [&](std::string_view english) {
        const std::u16string key = Utf8ToWString(english);
        if (!key.empty()) Store(key, file.GetString(key));
    };
    translations_.clear();
    for (const ErrorRow& row : TranslatableErrorRows()) {
        fill(row.short_text);
        fill(TextView(row.long_text));
    }
    for (const std::string_view text : {kUnlistedShortText, kUnlistedLongText, kProductName}) fill(text);

    FillNetwork(file, kNoNetwork);
    for (const NetworkDefinition& network : DefaultNetworkDefinitions::Instance().All()) {
        if (HasErrorTexts(&network)) FillNetwork(file, network.id);
    }
}

void ErrorDescriptionTable::FillNetwork(cvyrLocalizedFile& file, NetworkId network) {
    const NetworkErrorTexts texts = BuildNetworkRecord(file, network);
    for (size_t i = 0; i < texts.size(); ++i) Store(NetworkTextKey(kKindTexts[i].text, network), texts[i]);
}

NetworkErrorTexts ErrorDescriptionTable::BuildNetworkRecord(cvyrLocalizedFile& file, NetworkId network) {
    NetworkErrorTexts texts;
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = file.GetStringWithId(kKindTexts[i].text, network);
    return texts;
}

void ErrorDescriptionTable::Store(const std::u16string& english, const std::u16string& translation) {
    if (translation != english) translations_[english] = translation;
}

std::u16string ErrorDescriptionTable::Translate(const std::u16string& english) const {
    const auto found = translations_.find(english);
    return found != translations_.end() ? found->second : english;
}

std::u16string ErrorDescriptionTable::GetText(std::string_view english) const {
    return Translate(Utf8ToWString(english));
}

bool ErrorDescriptionTable::GetNetworkErrorText(std::u16string& text, NetworkId network,
                                                NetworkErrorKind kind) const {
    if (!HasErrorTexts(FindNetwork(network))) network = kNoNetwork;
    text = filled_ ? Translate(NetworkTextKey(EnglishText(kind), network)) : u"Unknown internal error";
    return filled_;
}

}  // namespace vyrdax
