// A HEX file of a microcontroller image: whatever it holds, the readers stay inside their images and give
// one of their results.
#include <array>

#include "platform/files/intel_hex.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    using enum HexResult;
    const std::string path = fuzz::WriteInputFile(fuzz::AsText(data, size));

    static std::array<uint8_t, 256> eeprom;
    const HexResult from_eeprom = ReadHexEepromImage(path, eeprom);
    fuzz::Require(from_eeprom == Ok || from_eeprom == BadChecksum || from_eeprom == BadAddress);

    static std::array<uint8_t, 65536> program;
    const HexResult from_program = ReadHexProgramImage(path, program);
    fuzz::Require(from_program == Ok || from_program == BadChecksum || from_program == BadAddress);
    return 0;
}
