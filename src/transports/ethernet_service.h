// The probe for the maker's local Ethernet service, which holds a named mutex for as long as it runs.
#pragma once

#include "platform/ipc/named_mutex.h"

namespace vyrdax {

inline bool IsEthernetServiceRunning() {
    return NamedMutex::Exists("Global\\VYREthSvcDupMutex");
}

}  // namespace vyrdax
