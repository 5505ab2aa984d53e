// What the driver lends to a bootloader: the way to the layers above it, and a place for its errors.
#pragma once

#include "bootloaders/bootloader_context.h"
#include "bootloaders/bootloader_exception.h"
#include "driver/dravik.h"

namespace vyrdax {

// Has no state: it works through temporary drivers and searches of its own.
class BootloaderHost final : public IBootloaderHost {
public:
    bool KickIntoBootloader(const cvyrdaxDevice& transport) override;
    bool IsAttached(uint32_t serial_number) override;
    std::unique_ptr<cvyrdaxDevice> FindAgain(const DaxDevice& record) override;
};

class CDravik3GBootloaderExceptionHandlerHelper final : public dravik_3g_bootloader_exception_handler_t {
public:
    explicit CDravik3GBootloaderExceptionHandlerHelper(cvyrDravik& owner) : owner_(owner) {}

    void HandleException(const CBootloaderException&) override { owner_.AddError(Error::BootloaderFailure); }

private:
    cvyrDravik& owner_;
};

}  // namespace vyrdax
