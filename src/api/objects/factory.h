// Where device objects come from. The find and open exports ask the active factory: that of the machine, or
// that of the CAN nodes behind the context device.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "api/objects/dax_base.h"
#include "transports/type_set.h"

namespace vyrdax {

class IDaxBaseFactory {
public:
    virtual ~IDaxBaseFactory() = default;

    // Each returns the number of records written, or nothing when the search itself failed. `node` is the
    // host's pointer and may be null.
    virtual std::optional<size_t> Find(const TypeSet& types, std::span<DaxDevice> records,
                                       const DaxNodeOptions* node) = 0;
    virtual std::optional<size_t> FindEx(const TypeSet& types, std::span<DaxDevice> records) = 0;
    virtual std::optional<size_t> FindShort(const TypeSet& types, std::span<DaxDeviceShort> records) = 0;

    // An unopened object for the record, which may be null.
    virtual std::unique_ptr<IDaxBase> Create(const DaxDevice* record) = 0;
    // No factory can make an object for nothing at all.
    static std::unique_ptr<IDaxBase> CreateEmpty() { return nullptr; }
};

// The devices that are attached to this machine.
class CTopLevelDaxBaseFactory final : public IDaxBaseFactory {
public:
    static CTopLevelDaxBaseFactory& Instance();

    std::optional<size_t> Find(const TypeSet& types, std::span<DaxDevice> records,
                               const DaxNodeOptions* node) override;
    std::optional<size_t> FindEx(const TypeSet& types, std::span<DaxDevice> records) override;
    std::optional<size_t> FindShort(const TypeSet& types, std::span<DaxDeviceShort> records) override;

    // Never null: for a device that is not attached it is the open that fails.
    std::unique_ptr<IDaxBase> Create(const DaxDevice* record) override;
};

}  // namespace vyrdax
