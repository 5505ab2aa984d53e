#include "driver/operations/firmware_interfaces.h"

#include <algorithm>

#include "driver/operations/request.h"

namespace vyrdax {
namespace {

constexpr size_t kPiece = 4096;

Bytes Target(GenericApiTarget target) {
    return ByteWriter().U8(target.api).U8(target.instance).Take();
}

Bytes Key(ExtendedValueKey key) {
    return ByteWriter().U16Le(key.kind).U16Le(key.index).Take();
}

// Takes up to `size` bytes that the device holds for the host.
std::optional<Bytes> TakeHeld(cvyrDravik& driver, ExtendedCommand command, size_t size,
                              Milliseconds timeout = 816ms) {
    const auto wanted = static_cast<uint32_t>(std::min(size, kPiece));
    Answer answer =
        driver.Commands().Request(command, ByteWriter().U32Le(wanted).View(), {.timeout = timeout});
    if (!answer.Ok()) return std::nullopt;
    answer.data.resize(std::min<size_t>(answer.data.size(), wanted));
    return std::move(answer.data);
}

}  // namespace

std::optional<uint8_t> GenericAPISendCommand(cvyrDravik& driver, GenericApiTarget target, uint8_t command,
                                             ByteView data) {
    if (data.size() > kPiece) return std::nullopt;
    ByteWriter request;
    request.Append(Target(target)).U8(command).Append(data);
    return driver.Commands().Request(ExtendedCommand::GenericSend, request.View()).Read().U8();
}

std::optional<GenericApiData> GenericAPIReadData(cvyrDravik& driver, GenericApiTarget target,
                                                 MutableByteView data) {
    const Answer answer = driver.Commands().Request(ExtendedCommand::GenericRead, Target(target));
    ByteReader reader = answer.Read();
    const auto command = reader.U8();
    if (!command || reader.Remaining() > data.size()) return std::nullopt;
    return GenericApiData{.command = *command, .size = CopyBytes(reader.Rest(), data)};
}

std::optional<GenericApiStatus> GenericAPIGetStatus(cvyrDravik& driver, GenericApiTarget target) {
    const Answer answer = driver.Commands().Request(ExtendedCommand::GenericStatus, Target(target));
    ByteReader reader = answer.Read();
    const auto command = reader.U8();
    const auto status = reader.U8();
    const auto finished = reader.U8();
    if (!finished) return std::nullopt;
    return GenericApiStatus{.command = *command, .status = *status, .finished = *finished != 0};
}

bool SendTextApi(cvyrDravik& driver, std::string_view command) {
    return command.size() <= kPiece && Ask(driver, ExtendedCommand::TextSend, AsBytes(command));
}

std::optional<size_t> GetTextApi(cvyrDravik& driver, std::span<char> text, Milliseconds timeout) {
    const auto answer = TakeHeld(driver, ExtendedCommand::TextRead, text.size(), std::max(timeout, 816ms));
    return answer ? std::optional(AsText(*answer).copy(text.data(), text.size())) : std::nullopt;
}

std::optional<size_t> GetLogDataStream(cvyrDravik& driver, MutableByteView data) {
    const auto answer = TakeHeld(driver, ExtendedCommand::LogRead, data.size());
    return answer ? std::optional(CopyBytes(*answer, data)) : std::nullopt;
}

bool WriteExtendedValue(cvyrDravik& driver, ExtendedValueKey key, double value) {
    ByteWriter data;
    WriteDouble(data.Append(Key(key)), value);
    return Ask(driver, ExtendedCommand::ExtendedValueWrite, data.View());
}

std::optional<uint64_t> ReadExtendedValue(cvyrDravik& driver, ExtendedValueKey key) {
    return driver.Commands().Request(ExtendedCommand::ExtendedValueRead, Key(key)).Read().U64Le();
}

bool SetActiveSerialNumber(cvyrDravik& driver, uint32_t serial_number) {
    const Answer answer = driver.Commands().Request(ExtendedCommand::SetActiveSerialNumber,
                                                    ByteWriter().U32Le(serial_number).View());
    if (answer.outcome == Answer::Outcome::NotSent) return driver.Fail(Error::SendFailed);
    return answer.Ok();
}

std::optional<bool> IsDeviceFeatureSupported(cvyrDravik& driver, uint32_t feature, uint32_t channel) {
    const auto port = driver.GetDevicePort();
    if (!port) return std::nullopt;
    const Answer answer = driver.Commands().Request(ExtendedCommand::FeatureList, {}, {.channel = channel});
    if (!answer.Ok()) return std::nullopt;
    ByteReader reader = answer.Read();
    std::vector<uint32_t> words;
    while (const auto word = reader.U32Le()) words.push_back(*word);
    port->SetFeatureBits(words);
    return feature <= UINT16_MAX && port->IsFeatureSupported(static_cast<uint16_t>(feature));
}

bool SetSafeBootMode(cvyrDravik& driver, uint8_t mode) {
    return Ask(driver, ExtendedCommand::Restart, ByteWriter().U8(mode).View());
}

std::optional<uint64_t> GetIMEI(cvyrDravik& driver) {
    if (!ModelHas(driver, &DevicePort::SupportsImei)) return std::nullopt;
    return driver.Commands().Request(Command::Imei).Read().U64Le();
}

std::optional<std::string> GetPCBSerialNumber(cvyrDravik& driver) {
    const auto status = driver.Info().GetStatusBlock();
    return status ? std::optional(status->pcb_serial) : std::nullopt;
}

std::optional<size_t> GetDeviceStatus(cvyrDravik& driver, MutableByteView status) {
    const auto port = driver.GetDevicePort();
    return port ? port->GetDeviceStatus(status) : std::nullopt;
}

}  // namespace vyrdax
