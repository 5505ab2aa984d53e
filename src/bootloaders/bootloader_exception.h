// How the chip bootloaders fail. A request that the chip rejects is a false result; all else is thrown.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vyrdax {

enum class BootloaderErrorCode : uint32_t {
    WrongOrder = 0,  // the caller used the protocol out of order
    TimedOut = 1,
    LinkLost = 2,
    MalformedReply = 3,
};

class CBootloaderException : public std::runtime_error {
public:
    CBootloaderException(BootloaderErrorCode code, const std::string& message)
        : std::runtime_error(message), code_(code) {}

    BootloaderErrorCode GetCode() const { return code_; }

private:
    BootloaderErrorCode code_;
};

// Takes the errors that are not passed on to a caller.
class dravik_3g_bootloader_exception_handler_t {
public:
    virtual ~dravik_3g_bootloader_exception_handler_t() = default;

    virtual void HandleException(const CBootloaderException& error) = 0;
};

// The result of `step`, where an `Exception` counts as false.
template <typename Exception = CBootloaderException, typename Step>
bool FalseOnThrow(Step&& step) {
    try {
        return step();
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace vyrdax
