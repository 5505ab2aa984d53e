// The exports of <vyrdax/ethernet.h>.
#include "api/exports/call_path.h"

using namespace vyrdax;

int vyrdaxGetMacAddrList(DaxHandle handle, DaxMacAddress* addresses) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        return addresses ? CopyItems(device.GetMacAddrList(), std::span(addresses, DAX_MAX_MAC_ADDRESSES))
                         : 0;
    });
}

int vyrdaxGetMiniportAdapterInfo(DaxHandle handle, DaxAdapterInfo* adapter, uint32_t size) {
    return size >= sizeof *adapter && Fetch(handle, adapter, &IDaxBase::GetMiniportAdapterInfo);
}

int vyrdaxReadWritePHYSettings(DaxHandle handle, DaxPhyAccess* accesses, uint32_t, uint16_t count) {
    const auto list = HostSpan(accesses, count);
    return list && Forward(handle, &IDaxBase::ReadorWritePHYSettings, *list);
}

int vyrdaxGetGPTPStatus(DaxHandle handle, DaxGptpStatus* status) {
    return Fetch(handle, status, &IDaxBase::GetGPTPStatus);
}

int vyrdaxStartDHCPServer(DaxHandle handle, uint32_t network_id, const char* server_address,
                          const char* netmask, const char* gateway, const char* first_address,
                          const char* last_address, uint8_t replace, uint32_t lease_seconds) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        if (!server_address || !netmask || !gateway || !first_address || !last_address) return false;
        return device.StartDHCPServer(
            network_id, {server_address, netmask, gateway, first_address, last_address, replace != 0,
                         std::chrono::seconds(lease_seconds)});
    });
}

int vyrdaxStopDHCPServer(DaxHandle handle, uint32_t network_id) {
    return Forward(handle, &IDaxBase::StopDHCPServer, network_id);
}

int vyrdaxWriteMACsecConfig(DaxHandle handle, const DaxMacsecConfig* config, uint64_t size,
                            uint32_t network_id) {
    return config && size == sizeof *config &&
           Forward(handle, &IDaxBase::WriteMACsecConfig, *config, network_id);
}

int vyrdaxEnableDOIPLine(DaxHandle handle, uint32_t enable) {
    return Forward(handle, &IDaxBase::EnableDOIPLine, enable != 0);
}
