#include "bootloaders/fpga/process_flasher.h"

#include "bootloaders/bootloader_exception.h"
#include "firmware/display/notices.h"
#include "platform/files/paths.h"
#include "platform/os/files.h"
#include "platform/process/process.h"
#include "platform/text/number_parsing.h"

namespace vyrdax {
namespace {

// The program's operations.
constexpr std::string_view kFlashAceFile = "2";
constexpr std::string_view kLoadBitImage = "7";
constexpr std::string_view kRestart = "8";

constexpr Milliseconds kFlashTimeout = 200s;
constexpr Milliseconds kTimeout = 10s;
constexpr Milliseconds kPollInterval = 20ms;

}  // namespace

FpgaBootloaderFtdiProcess::FpgaBootloaderFtdiProcess(std::string name, IUpdateDialogBox* dialog,
                                                     uint32_t serial_number, ChipId chip_id, DeviceType type)
    : IFpgaBootloader(std::move(name), dialog, {serial_number, type}, chip_id),
      program_folder_(GetExeDirectory()) {
    // The child changes to this folder before the program's path is looked at.
    MakeFolderAbsolute(program_folder_);
}

bool FpgaBootloaderFtdiProcess::FlashBitFile(ByteView /*image*/, bool /*show_window*/) {
    return RunFlasherProcess(kLoadBitImage, ModelWord(), kTimeout);
}

bool FpgaBootloaderFtdiProcess::FlashAceFile(ByteView /*core_loader*/, std::string_view path) {
    // The program must not take the path for an option.
    return RunFlasherProcess(kFlashAceFile, (path.starts_with('-') ? "./" : "") + os::NativePath(path),
                             kFlashTimeout);
}

bool FpgaBootloaderFtdiProcess::FlashAceFile(ByteView /*core_loader*/, ByteView /*image*/) {
    ShowNotice("Information", "FpgaBootloaderFtdiProcess::FlashAceFile does not support aced zip.");
    return false;
}

bool FpgaBootloaderFtdiProcess::IoControl() {
    return RunFlasherProcess(kRestart, ModelWord(), kTimeout);
}

bool FpgaBootloaderFtdiProcess::RunFlasherProcess(std::string_view operation, std::string operand,
                                                  Milliseconds timeout) {
    const std::string folder = os::NativePath(program_folder_);
    CommandLine command{.arguments = {JoinPath(folder, kProgramName), DeviceIdText(), std::string(operation)},
                        .working_folder = folder};
    if (!operand.empty()) command.arguments.push_back(std::move(operand));
    cvyrProcess process;
    if (!process.Start(command)) return false;

    Dialog().Show();
    const bool ok = FalseOnThrow<cvyrException>(
        [&] { return ShowOutputUntilEnd(process, timeout) && process.GetExitCode() == 0; });
    Dialog().Close();
    return ok;
}

bool FpgaBootloaderFtdiProcess::ShowOutputUntilEnd(cvyrProcess& process, Milliseconds timeout) const {
    std::string line;
    return PollUntil(timeout, kPollInterval, [&] {
        // Asked first, so that the last read has all that the program wrote.
        const bool ended = !process.IsRunning();
        for (const char c : process.ReadAvailable()) {
            if (c != '\r' && c != '\n') {
                line += c;
            } else if (!line.empty()) {
                ShowLine(std::exchange(line, {}));
            }
        }
        return ended;
    });
}

// A text, which '%' and the percentage may follow.
void FpgaBootloaderFtdiProcess::ShowLine(std::string_view line) const {
    const size_t mark = line.find('%');
    Dialog().SetProgress(mark != std::string_view::npos ? StringToInt(line.substr(mark + 1)) : 0);
    Dialog().SetText(line.substr(0, mark));
}

std::string FpgaBootloaderFtdiProcess::ModelWord() const {
    if (Chip() == chip::kLegacyCore) return "QUARRIN";
    return Chip() == chip::kTovelCore ? "TOVEL" : "";
}

}  // namespace vyrdax
