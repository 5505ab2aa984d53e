#include "settings/records.h"

#include <span>

#include "platform/text/strings.h"

namespace vyrdax {
namespace {

struct NamedField {
    std::string_view name;
    Field field;
};

constexpr Storage UnsignedOfWidth(size_t width) {
    return width == 1 ? Storage::U8 : width == 2 ? Storage::U16 : Storage::U32;
}

#define FIELD(Record, name, ...)                                                       \
    NamedField {                                                                       \
        #name, {                                                                       \
            offsetof(Record, name), UnsignedOfWidth(sizeof(Record::name)), __VA_ARGS__ \
        }                                                                              \
    }

// What CAN_SETTINGS and SWCAN_SETTINGS have in common.
#define BIT_TIMING_FIELDS(Record)                                                                          \
    FIELD(Record, SetBaudrate, kFlagValue), FIELD(Record, Baudrate, {0, DAX_CAN_RATE_1000000}),            \
        FIELD(Record, TqSeg1, kAnyValue), FIELD(Record, TqSeg2, kAnyValue),                                \
        FIELD(Record, TqProp, kAnyValue), FIELD(Record, TqSync, kAnyValue), FIELD(Record, BRP, kAnyValue), \
        FIELD(Record, auto_baud, kFlagValue), FIELD(Record, transceiver_mode, {0, 4})

constexpr NamedField kCanFields[] = {
    FIELD(CAN_SETTINGS, Mode, {.min = 0, .max = 7, .gaps = 0b0111'0100}),
    BIT_TIMING_FIELDS(CAN_SETTINGS),
    {"innerFrameDelay25us", {offsetof(CAN_SETTINGS, auto_baud) + 1, Storage::LowNibble, {0, 15}}},
};

constexpr NamedField kSingleWireCanFields[] = {
    FIELD(SWCAN_SETTINGS, Mode, {.min = 0, .max = 7, .gaps = 0b0111'0000}),
    BIT_TIMING_FIELDS(SWCAN_SETTINGS),
    FIELD(SWCAN_SETTINGS, high_speed_auto_switch, {0, 3}),
};

constexpr NamedField kCanFdFields[] = {
    FIELD(CANFD_SETTINGS, FDMode, {0, kMaxCanFdMode}),
    FIELD(CANFD_SETTINGS, FDBaudrate, {0, DAX_CAN_RATE_8000000}),
    FIELD(CANFD_SETTINGS, FDTqSeg1, kAnyValue),
    FIELD(CANFD_SETTINGS, FDTqSeg2, kAnyValue),
    FIELD(CANFD_SETTINGS, FDTqProp, kAnyValue),
    FIELD(CANFD_SETTINGS, FDTqSync, kAnyValue),
    FIELD(CANFD_SETTINGS, FDBRP, kAnyValue),
    FIELD(CANFD_SETTINGS, FDTDC, kAnyValue),
};

constexpr NamedField kLinFields[] = {
    FIELD(LIN_SETTINGS, Baudrate, kAnyU32),
    FIELD(LIN_SETTINGS, spbrg, kAnyValue),
    FIELD(LIN_SETTINGS, brgh, kAnyValue),
    FIELD(LIN_SETTINGS, MasterResistor, kFlagValue),
    FIELD(LIN_SETTINGS, Mode, {0, 3}),
    {"MasterSlaveIntervalBits",
     {offsetof(LIN_SETTINGS, MasterSlaveIntervalBits), Storage::NibbleInAByte, kAnyValue}},
};

using KLine = ISO9141_KEYWORD2000_SETTINGS;

constexpr NamedField kIso9141Fields[] = {
    FIELD(KLine, Baudrate, {1, INT32_MAX}), FIELD(KLine, spbrg, kAnyValue),
    FIELD(KLine, brgh, kAnyValue),          FIELD(KLine, init_step_count, {0, DAX_ISO9141_INIT_STEPS}),
    FIELD(KLine, p2_500us, kAnyValue),      FIELD(KLine, p3_500us, kAnyValue),
    FIELD(KLine, p4_500us, kAnyValue),      FIELD(KLine, chksum_enabled, kFlagValue),
};

constexpr NamedField kInitStepFields[] = {
    FIELD(ISO9141_INIT_STEP, time_500us, kAnyValue),
    FIELD(ISO9141_INIT_STEP, k, kAnyValue),
    FIELD(ISO9141_INIT_STEP, l, kAnyValue),
};

constexpr NamedField kTextApiFields[] = {FIELD(TEXT_API_SETTINGS, network_enables, kAnyU32)};

std::optional<Field> Find(std::span<const NamedField> fields, std::string_view name) {
    for (const NamedField& candidate : fields) {
        if (EqualsNoCase(candidate.name, name)) return candidate.field;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Field> FindRecordField(SettingKind record, std::string_view name) {
    switch (record) {
        case SettingKind::Can:
            return Find(kCanFields, name);
        case SettingKind::CanFd:
            return Find(kCanFdFields, name);
        case SettingKind::SingleWireCan:
            return Find(kSingleWireCanFields, name);
        case SettingKind::Lin:
            return Find(kLinFields, name);
        case SettingKind::Iso9141:
            return ParseIso9141Path(name);
        case SettingKind::TextApi:
            return Find(kTextApiFields, name);
        default:
            return std::nullopt;
    }
}

std::optional<Field> ParseIso9141Path(std::string_view path) {
    const auto parts = SplitStringSkipEmpty(path, '/');
    if (parts.empty()) return std::nullopt;
    if (!EqualsNoCase(parts[0], "init_steps")) return Find(kIso9141Fields, parts[0]);
    if (parts.size() < 3) return std::nullopt;

    const auto step = ParseDecimalValue(parts[1]);
    const auto field = Find(kInitStepFields, parts[2]);
    if (!step || *step < 0 || *step >= DAX_ISO9141_INIT_STEPS || !field) return std::nullopt;
    return field->At(offsetof(KLine, init_steps) + *step * sizeof(ISO9141_INIT_STEP));
}

}  // namespace vyrdax
