// A device on the USB: an entry in sysfs, and a pseudo-terminal that carries its bytes. The terminal is its
// COM port, or what a stand-in bridge library opens.
#pragma once

#include <list>
#include <optional>

#include "sim/device.h"
#include "sim/links/buffered_stream.h"
#include "sim/links/link_kinds.h"
#include "sim/usb/pty.h"
#include "sim/usb/sysfs_entry.h"

namespace vyrdax::sim {

// As on a real bus, the device does not learn of a host's coming and going, and a drop is an unplugging
// followed at once by a return.
class UsbLink : public Link, public Offer {
public:
    // `node` is where the terminal appears; by default at the COM port of the identity.
    UsbLink(Device& device, const UsbIdentity& identity, std::optional<std::string> node = std::nullopt);
    ~UsbLink() override { Stop(); }

    // Plugs the device in.
    void Start();
    uint32_t ComPort() const { return entry_.ComPort(); }

    void Send(Channel channel, ByteView bytes) override;
    size_t Backlog() const override;
    void Drop(Hangup how) override;
    void SetPresent(bool present) override;
    void SetStalled(bool stalled) override;

protected:
    // A link that frames several channels overrides Send and this, and calls Stop in its own destructor.
    // Both run under the device's lock.
    virtual void FromHost(ByteView bytes);
    void ToHost(ByteView bytes);
    void Stop();

    Device& GetDevice() const { return device_; }

private:
    Device& device_;
    const SysfsEntry entry_;
    const std::string node_;

    // The device's lock guards these.
    std::optional<Pty> pty_;             // while plugged in
    std::list<BufferedStream> streams_;  // the last is the terminal's; those before it are ending
    bool stalled_ = false;
};

}  // namespace vyrdax::sim
