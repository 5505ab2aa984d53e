#include "transports/ethernet_service.h"

#include <gtest/gtest.h>

namespace vyrdax {
namespace {

TEST(EthernetService, RunsWhileItsMutexExists) {
    EXPECT_FALSE(IsEthernetServiceRunning());
    auto mutex = NamedMutex::Create("Global\\VYREthSvcDupMutex");
    EXPECT_TRUE(IsEthernetServiceRunning());
    mutex.reset();
    EXPECT_FALSE(IsEthernetServiceRunning());
}

}  // namespace
}  // namespace vyrdax
