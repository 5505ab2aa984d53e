#include "catalogue/errors.h"

#include <array>
#include <initializer_list>

namespace vyrdax {
namespace {

using enum NetworkErrorKind;
using Networks = std::initializer_list<NetworkId>;
using Kinds = std::initializer_list<NetworkErrorKind>;

constexpr int32_t kFirstCode = 126;
constexpr int32_t kLastCode = 1069;
// Stands for a code inside a run that is no network error code.
constexpr NetworkErrorKind kGap{UINT32_MAX};

// What each code from kFirstCode to kLastCode stands for.
class CodeTable {
public:
    constexpr CodeTable() { entries_.fill({kNoNetwork, kGap}); }

    // From `code` on, each network in turn takes one code for each of the kinds.
    constexpr void Run(int32_t code, Networks networks, Kinds kinds) {
        for (const NetworkId network : networks) {
            for (const NetworkErrorKind kind : kinds) {
                NetworkError& entry = entries_.at(code++ - kFirstCode);
                if (entry.kind != kGap) throw "two runs overlap";
                entry = {network, kind};
            }
        }
    }

    std::optional<NetworkError> Decode(int32_t code) const {
        if (code < kFirstCode || code > kLastCode) return std::nullopt;
        const NetworkError& entry = entries_[code - kFirstCode];
        if (entry.kind == kGap) return std::nullopt;
        return entry;
    }

    // Where two codes say the same, the lower one.
    std::optional<Error> Encode(NetworkError error) const {
        for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
            if (Decode(code) == error) return Error{code};
        }
        return std::nullopt;
    }

private:
    std::array<NetworkError, kLastCode - kFirstCode + 1> entries_{};
};

// Codes were handed out as networks and kinds came along, hence the disorder.
constexpr CodeTable kCodes = [] {
    constexpr NetworkId kAny = kNoNetwork;
    constexpr auto kRx = RxBufferOverflow;
    constexpr auto kTx = TxBufferOverflow;
    constexpr auto kReport = TxReportBufferOverflow;
    constexpr auto kDriver = DriverOverflow;
    constexpr auto kNoTx = TxNotSupportedInMode;
    const Kinds overflows = {kRx, kTx, kReport, kDriver};
    const Kinds settings_first = {kRx, kTx, kReport, kDriver, BadSettings, NotEnabled};
    const Kinds enabled_first = {kRx, kTx, kReport, kDriver, NotEnabled, BadSettings};
    const Networks ethernet16 = {17, 18, 19, 45, 46, 73, 75, 76, 77, 78, 79, 87, 93, 520, 524, 69};
    const Networks ethernet21 = {17, 18,  19,  45,  46,  73, 75,  76,  77, 78,  79,
                                 87, 553, 554, 555, 556, 93, 520, 524, 69, kAny};
    const Networks spi = {72, 544, 557, 558, 559, 560, 561, 562};

    CodeTable table;
    table.Run(126, {kAny}, {kRx, kTx, kReport});
    table.Run(129, {1, 42, 2, 44, 3, 4, 16, 48, 49, 50}, overflows);
    table.Run(172, {1, 42, 44, 2, 3, 4, 16, 48, 49, 50, kAny}, {BadSettings});
    table.Run(183, {8}, overflows);
    table.Run(191, {1, 2, 42, 44, 4, 3, 16, 48, 49, 50, 8}, {NotEnabled});
    table.Run(203, {6}, {NotEnabled});
    table.Run(206, {53}, settings_first);
    table.Run(212, {8}, {BadSettings});
    table.Run(222, {9}, {kRx, NotEnabled});
    table.Run(232, {14, 41, 47}, {NotEnabled});
    table.Run(235, {14, 41, 47}, {kRx, kTx, kReport, kDriver, BadSettings});
    table.Run(253, {9}, {kTx, kReport, BadSettings});
    table.Run(295, {61, 62}, enabled_first);
    table.Run(307, {68}, overflows);
    table.Run(312, {68}, {BadSettings, NotEnabled});
    table.Run(332, {80}, {kRx, kDriver});
    table.Run(334, {81, 82, 83}, {kDriver});
    table.Run(337, {84}, overflows);
    table.Run(342, {84}, {BadSettings, NotEnabled});
    table.Run(344, {96, 97, 99, 98}, enabled_first);
    table.Run(369, {17, 18, 19, 45, 46, 73, 75, 76, 77, 78, 79, 87, 93, 69},
              {kRx, kTx, kReport, kDriver, NotEnabled, BadSettings, kGap, kGap, kGap, kGap, kGap, kNoTx});
    table.Run(537, {17, 18, 19, 45, 46, 73, 75, 76, 77, 78, 79, 87}, {PreemptionNotEnabled});
    table.Run(549, {88, 517, 518, 519}, {kRx, kTx, kReport, kDriver, BadSettings, NotEnabled, kNoTx});
    table.Run(577, {522, 523},
              {kRx, kTx, kReport, kDriver, BadSettings, NotEnabled, kNoTx, TxBufferUnderrun});
    table.Run(597, {520}, {kRx, kTx, kReport, kDriver, NotEnabled, BadSettings, kNoTx});
    table.Run(604, {17, 18, 19, 45, 46, 73, 75, 76, 77, 78, 79, 87, 93}, {kNoTx});
    table.Run(617, {17, 18, 19, 45, 46, 73, 75, 76, 77, 78, 79, 87, 93, 520, 69}, {JumboFramesNotSupported});
    table.Run(633, {524},
              {kRx, kTx, kReport, kDriver, NotEnabled, BadSettings, kNoTx, JumboFramesNotSupported});
    table.Run(652, {9}, {kDriver});
    table.Run(653, {93}, {PreemptionNotEnabled});
    table.Run(654, {520, 524, 69}, {PreemptionNotEnabled, kNoTx});
    table.Run(660, {534, 535, 536, 537, 538, 539, 540, 541, 542, 543}, settings_first);
    table.Run(720, {kAny},
              {kDriver, NotEnabled, PreemptionNotEnabled, kNoTx, JumboFramesNotSupported, TxBufferUnderrun});
    table.Run(735, {532, 533},
              {ManagerTxNotSupported, ManagerConnectFailed, ManagerInvalidState, ManagerConnectTimeout,
               NotEnabled});
    table.Run(745, {kAny}, {ManagerConnectFailed, ManagerInvalidState, ManagerConnectTimeout});
    table.Run(749, ethernet16, {UndersizedFrame});
    table.Run(765, ethernet16, {OversizedFrame});
    table.Run(781, {kAny}, {UndersizedFrame, OversizedFrame});
    table.Run(783, {532, 533}, {Unknown});
    table.Run(786, {553, 554, 555, 556},
              {kRx, kTx, kReport, kDriver, NotEnabled, BadSettings, kNoTx, PreemptionNotEnabled, kNoTx,
               JumboFramesNotSupported, UndersizedFrame, OversizedFrame});
    table.Run(834, {72, 544, kAny}, {ManagerKeyMismatch});
    table.Run(837, {522, 523, kAny}, {BusFailure});
    table.Run(840, ethernet21, {TapOverflow});
    table.Run(861, ethernet21, {TxWithoutLink});
    table.Run(882, {kAny}, {kNoTx});
    table.Run(883, spi, {NotEnabled});
    table.Run(891, spi, {kRx});
    table.Run(899, spi, {kTx});
    table.Run(907, spi, {kReport});
    table.Run(915, spi, {kDriver});
    table.Run(923, spi, {BadSettings});
    table.Run(931, {557, 558, 559, 560, 561, 562}, {ManagerKeyMismatch});
    table.Run(937, {563, 564, 565, 566, 567, 568, 569, 570}, settings_first);
    table.Run(987, {kAny, 1,   42,  44,  61,  62,  96,  97, 2,   534, 535, 536, 537, 538, 539, 540, 541,
                    4,    99,  3,   68,  16,  48,  49,  50, 84,  98,  542, 543, 563, 564, 565, 566, 567,
                    568,  569, 570, 8,   53,  9,   14,  41, 47,  85,  86,  80,  81,  82,  83,  17,  18,
                    19,   45,  46,  73,  75,  76,  77,  78, 79,  87,  553, 554, 555, 556, 93,  520, 524,
                    69,   88,  517, 518, 519, 522, 523, 72, 544, 557, 558, 559, 560, 561, 562},
              {Locked});
    return table;
}();

}  // namespace

Error NetworkErrorCode(NetworkId network, NetworkErrorKind kind) {
    if (const auto code = kCodes.Encode({SplitNetworkId(network).plain_id, kind})) return *code;
    return kCodes.Encode({kNoNetwork, kind}).value_or(Error::UnknownErrorType);
}

std::optional<NetworkError> DecodeNetworkErrorCode(Error code) {
    return kCodes.Decode(static_cast<int32_t>(code));
}

}  // namespace vyrdax
