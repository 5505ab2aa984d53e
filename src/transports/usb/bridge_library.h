// A USB bridge's library, loaded at run time, together with its table of entry points.
#pragma once

#include <memory>
#include <stdexcept>

#include "platform/os/library_loader.h"

namespace vyrdax {

// `Table` has the library's `kFileName`, and a Bind that fills it from a loader.
template <typename Table>
class BridgeLibrary : public Table {
public:
    // Null when the library or one of the table's entry points is missing.
    static std::unique_ptr<const BridgeLibrary> Load() {
        try {
            return std::unique_ptr<const BridgeLibrary>(new BridgeLibrary);
        } catch (const std::runtime_error&) {
            return nullptr;
        }
    }

private:
    BridgeLibrary() { Table::Bind(loader_); }

    LibraryLoader loader_{Table::kFileName};
};

}  // namespace vyrdax
