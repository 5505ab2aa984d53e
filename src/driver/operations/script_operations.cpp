#include "driver/operations/script_operations.h"

#include <algorithm>

#include "driver/built_in_script.h"
#include "driver/operations/request.h"

namespace vyrdax {
namespace {

constexpr size_t kScriptPiece = 4096;
constexpr Milliseconds kScriptStatusWait = 3000ms;

// Set by the build when it is given a script image (VYRDAX_BUILTIN_SCRIPT).
std::optional<ByteView> BuiltInScript() {
#ifdef VYRDAX_BUILTIN_SCRIPT_BYTES
    static constexpr uint8_t kScript[] = {VYRDAX_BUILTIN_SCRIPT_BYTES};
    static_assert(sizeof kScript == kBuiltInScriptSize);
    return ByteView(kScript);
#else
    return std::nullopt;
#endif
}

Bytes Location(uint32_t location) {
    return ByteWriter().U32Le(location).Take();
}

Bytes Index(uint16_t index) {
    return ByteWriter().U16Le(index).Take();
}

}  // namespace

bool ScriptLoad(cvyrDravik& driver, ByteView script, uint32_t location) {
    if (script.empty()) return false;
    for (size_t offset = 0; offset < script.size(); offset += kScriptPiece) {
        const ByteView piece = script.subspan(offset, std::min(kScriptPiece, script.size() - offset));
        ByteWriter data;
        data.U32Le(location).U32Le(static_cast<uint32_t>(script.size())).U32Le(static_cast<uint32_t>(offset));
        if (!Ask(driver, ExtendedCommand::ScriptLoad, data.Append(piece).View())) return false;
    }
    return true;
}

bool RovlScriptLoad(cvyrDravik& driver, uint32_t location) {
    const auto script = BuiltInScript();
    return script && ScriptLoad(driver, *script, location);
}

bool ScriptClear(cvyrDravik& driver, uint32_t location) {
    return Ask(driver, ExtendedCommand::ScriptClear, Location(location));
}

bool ScriptStart(cvyrDravik& driver, uint32_t location) {
    const auto port = driver.GetDevicePort();
    if (!port || std::ranges::count(port->GetScriptLocations(), location) == 0) {
        return driver.Fail(Error::InvalidScriptLocation);
    }
    return Ask(driver, ExtendedCommand::ScriptStart, Location(location));
}

bool ScriptStop(cvyrDravik& driver) {
    return Ask(driver, ExtendedCommand::ScriptStop);
}

std::optional<bool> ScriptGetScriptStatus(cvyrDravik& driver) {
    if (!driver.CheckLink(__func__)) return std::nullopt;
    const auto state = driver.Commands().Request(ExtendedCommand::ScriptStatus).Read().U32Le();
    return state ? std::optional(*state != 0) : std::nullopt;
}

std::optional<size_t> ScriptGetScriptStatusEx(cvyrDravik& driver, std::span<uint32_t> words) {
    const Answer answer =
        driver.Commands().Request(ExtendedCommand::ScriptStatus, {}, {.timeout = kScriptStatusWait});
    if (!answer.Ok()) return std::nullopt;
    ByteReader reader = answer.Read();
    size_t count = 0;
    for (; count < std::min(words.size(), kScriptStatusWords); ++count) {
        const auto word = reader.U32Le();
        if (!word) break;
        words[count] = *word;
    }
    return count;
}

bool ScriptStartFBlock(cvyrDravik& driver, uint16_t index) {
    return Ask(driver, ExtendedCommand::FunctionBlockStart, Index(index));
}

bool ScriptStopFBlock(cvyrDravik& driver, uint16_t index) {
    return Ask(driver, ExtendedCommand::FunctionBlockStop, Index(index));
}

std::optional<uint16_t> ScriptGetFBlockStatus(cvyrDravik& driver, uint16_t index) {
    return driver.Commands().Request(ExtendedCommand::FunctionBlockStatus, Index(index)).Read().U16Le();
}

std::optional<double> ScriptReadAppSignal(cvyrDravik& driver, uint32_t index) {
    const Answer answer = driver.Commands().Request(ExtendedCommand::AppSignalRead, Location(index));
    ByteReader reader = answer.Read();
    return ReadDouble(reader);
}

bool ScriptWriteAppSignal(cvyrDravik& driver, uint32_t index, double value) {
    ByteWriter data;
    WriteDouble(data.U32Le(index), value);
    return Ask(driver, ExtendedCommand::AppSignalWrite, data.View());
}

bool ScriptWriteRxMessage(cvyrDravik& driver, uint16_t index, const DaxMessage& filter,
                          const DaxMessage& mask, uint32_t channel) {
    ByteWriter data;
    data.U16Le(index).U8(1);
    WriteMessageKey(WriteMessageKey(data, filter), mask);
    return Ask(driver, ExtendedCommand::ScriptRxFilter, data.View(), {.channel = channel});
}

bool ScriptClearRxMessage(cvyrDravik& driver, uint16_t index, uint32_t channel) {
    return Ask(driver, ExtendedCommand::ScriptRxFilter, ByteWriter().U16Le(index).U8(0).View(),
               {.channel = channel});
}

bool EnableBriskletUsbFilter(cvyrDravik& driver, bool on) {
    return Ask(driver, ExtendedCommand::ScriptUsbFilter, ByteWriter().U8(on).View());
}

}  // namespace vyrdax
