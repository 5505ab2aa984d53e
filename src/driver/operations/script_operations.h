// The device's script engine. Each operation is one request, or a few for a long script, and waits for the
// device's answer.
#pragma once

#include <vyrdax/message.h>

#include <cstdint>
#include <optional>
#include <span>

#include "driver/dravik.h"

namespace vyrdax {

inline constexpr size_t kScriptStatusWords = 66;
// The size of the script that may be built into the library.
inline constexpr size_t kBuiltInScriptSize = 2048;

bool ScriptLoad(cvyrDravik& driver, ByteView script, uint32_t location);
// Fails when the library was built without a script of its own.
bool RovlScriptLoad(cvyrDravik& driver, uint32_t location);
bool ScriptClear(cvyrDravik& driver, uint32_t location);
// A location that the model lacks fails with Error::InvalidScriptLocation, queued and made the last error.
bool ScriptStart(cvyrDravik& driver, uint32_t location);
bool ScriptStop(cvyrDravik& driver);
// Nothing, with the last error set, when the link is down.
std::optional<bool> ScriptGetScriptStatus(cvyrDravik& driver);
// Copies up to kScriptStatusWords words, and no more than `words` holds; returns how many.
std::optional<size_t> ScriptGetScriptStatusEx(cvyrDravik& driver, std::span<uint32_t> words);

bool ScriptStartFBlock(cvyrDravik& driver, uint16_t index);
bool ScriptStopFBlock(cvyrDravik& driver, uint16_t index);
std::optional<uint16_t> ScriptGetFBlockStatus(cvyrDravik& driver, uint16_t index);

std::optional<double> ScriptReadAppSignal(cvyrDravik& driver, uint32_t index);
bool ScriptWriteAppSignal(cvyrDravik& driver, uint32_t index, double value);

// The filter of a slot of the unit on `channel`; clearing it, when the unit runs a script.
bool ScriptWriteRxMessage(cvyrDravik& driver, uint16_t index, const DaxMessage& filter,
                          const DaxMessage& mask, uint32_t channel);
bool ScriptClearRxMessage(cvyrDravik& driver, uint16_t index, uint32_t channel);
bool EnableBriskletUsbFilter(cvyrDravik& driver, bool on);

}  // namespace vyrdax
