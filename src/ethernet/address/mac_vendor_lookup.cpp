#include "ethernet/address/mac_vendor_lookup.h"

#include <memory>
#include <system_error>

#include "ethernet/address/address_text.h"
#include "platform/files/file_system.h"
#include "platform/files/paths.h"
#include "platform/no_destructor.h"
#include "platform/os/thread_control.h"

namespace vyrdax {
namespace {

constexpr size_t kMaxLineLength = 1023;
constexpr uint64_t kPrefixMask = 0xFFFFFF;

// A vendor's line is "00:1A:2B<tab>Name", perhaps followed by a longer name.
std::map<uint32_t, std::string> ParseVendorList(std::string_view list) {
    std::map<uint32_t, std::string> vendors;
    for (const std::string_view line : SplitByString(list, "\n")) {
        if (line.size() > kMaxLineLength) break;
        if (line.size() < 10 || line[0] == '#' || line[2] != ':' || line[5] != ':' || line[8] != '\t')
            continue;
        const std::string_view names = line.substr(9);
        vendors[static_cast<uint32_t>(ParseMac(line.substr(0, 8)))] =
            names.substr(0, names.find_first_of("\t \r"));
    }
    return vendors;
}

}  // namespace

MACVendorLookup& MACVendorLookup::GetInstance() {
    // Never destroyed, since a host's thread may still ask for a vendor while the process exits. Released as
    // the library is unloaded instead (below).
    static NoDestructor<MACVendorLookup> instance;
    return *instance;
}

namespace {

// So that no loader outlives the library's code, and its list leaves nothing behind.
[[gnu::destructor(101)]] void ReleaseInstance() {
    MACVendorLookup::GetInstance().Release();
}

}  // namespace

MACVendorLookup::~MACVendorLookup() {
    if (loader_.joinable()) loader_.join();
}

void MACVendorLookup::Release() {
    if (loader_.joinable()) loader_.join();
    const std::lock_guard lock(mutex_);
    vendors_.clear();
}

// Held for a lookup.
const ForkRegistration MACVendorLookup::kFork(ForkStage::MacVendors,
                                              {
                                                  .prepare = [] { GetInstance().mutex_.lock(); },
                                                  .parent = [] { GetInstance().mutex_.unlock(); },
                                                  .child = [] { GetInstance().ForgetLoader(); },
                                              });

void MACVendorLookup::ForgetLoader() {
    std::construct_at(&loader_);
    if (state_ == State::Loading) state_ = State::Idle;
    std::construct_at(&mutex_);
    std::construct_at(&loaded_);
}

void MACVendorLookup::StartLoading() {
    const std::lock_guard lock(mutex_);
    if (state_ != State::Idle) return;
    loader_ = os::StartThread("MACVendorLookup", ThreadPriority::Normal, [this] { Load(); });
    if (!loader_.joinable())
        throw std::system_error(make_error_code(std::errc::resource_unavailable_try_again));
    state_ = State::Loading;
}

void MACVendorLookup::Load() {
    const auto list = ReadWholeFile(JoinPath(GetExeDirectory(), "manuf"));
    const std::lock_guard lock(mutex_);
    if (list) vendors_ = ParseVendorList(AsText(*list));
    state_ = State::Loaded;
    loaded_.notify_all();
}

bool MACVendorLookup::IsLoaded() {
    const std::lock_guard lock(mutex_);
    return state_ == State::Loaded;
}

std::optional<std::string> MACVendorLookup::FindVendor(uint64_t mac) {
    std::unique_lock lock(mutex_);
    loaded_.wait(lock, [&] { return state_ != State::Loading; });
    const auto vendor = vendors_.find(static_cast<uint32_t>(mac & kPrefixMask));
    if (vendor == vendors_.end()) return std::nullopt;
    return vendor->second;
}

MACVendorLookup::VendorText MACVendorLookup::GetVendorText(uint64_t mac) {
    switch (MacToNumber(mac)) {
        case 0:
            return {MacToText(mac), false};
        case 0x0180C2000000:
        case 0x0180C2000003:
        case 0x0180C200000E:
            return {"LLDP_Multicast", true};
        case 0xFFFFFFFFFFFF:
            return {"Broadcast", true};
        default:
            break;
    }
    const auto vendor = FindVendor(mac);
    if (!vendor) return {MacToText(mac), false};
    return {*vendor + "_" + MacBytesToText(BytesOf(mac).subspan(3, 3)), true};
}

}  // namespace vyrdax
