#include "platform/os/packet_capture.h"

#include <fcntl.h>
#include <pcap/pcap.h>

#include <cerrno>

#include "platform/log/api_log.h"
#include "platform/no_destructor.h"
#include "platform/os/library_loader.h"
#include "platform/text/format.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax::os {
namespace {

// Debian and its descendants ship the same library under a name of their own.
constexpr const char* kLibraryNames[] = {"libpcap.so.1", "libpcap.so.0.8"};
constexpr int kReadTimeoutMs = 5;
constexpr auto kSendPatience = 250ms;

// Binds every entry point or throws.
struct PcapTable {
    explicit PcapTable(const char* name) : library(name) {}

    LibraryLoader library;

// NOLINTBEGIN(bugprone-macro-parentheses): the argument names a member
#define VYRDAX_PCAP_ENTRY(name)     \
    decltype(&::pcap_##name) name = \
        reinterpret_cast<decltype(&::pcap_##name)>(library.GetProcedure("pcap_" #name))
    // NOLINTEND(bugprone-macro-parentheses)
    VYRDAX_PCAP_ENTRY(findalldevs);
    VYRDAX_PCAP_ENTRY(freealldevs);
    VYRDAX_PCAP_ENTRY(create);
    VYRDAX_PCAP_ENTRY(set_snaplen);
    VYRDAX_PCAP_ENTRY(set_promisc);
    VYRDAX_PCAP_ENTRY(set_timeout);
    VYRDAX_PCAP_ENTRY(set_immediate_mode);
    VYRDAX_PCAP_ENTRY(set_buffer_size);
    VYRDAX_PCAP_ENTRY(activate);
    VYRDAX_PCAP_ENTRY(close);
    VYRDAX_PCAP_ENTRY(datalink);
    VYRDAX_PCAP_ENTRY(setdirection);
    VYRDAX_PCAP_ENTRY(setnonblock);
    VYRDAX_PCAP_ENTRY(getnonblock);
    VYRDAX_PCAP_ENTRY(get_selectable_fd);
    VYRDAX_PCAP_ENTRY(compile);
    VYRDAX_PCAP_ENTRY(setfilter);
    VYRDAX_PCAP_ENTRY(freecode);
    VYRDAX_PCAP_ENTRY(next_ex);
    VYRDAX_PCAP_ENTRY(sendpacket);
    VYRDAX_PCAP_ENTRY(stats);
    VYRDAX_PCAP_ENTRY(geterr);
#undef VYRDAX_PCAP_ENTRY
};

struct Loader {
    std::mutex mutex;
    uint32_t references = 0;
    std::optional<PcapTable> table;
};

Loader& TheLoader() {
    static NoDestructor<Loader> loader;
    return *loader;
}

std::mutex& LoaderMutex() {
    return TheLoader().mutex;
}

const ForkRegistration kFork(ForkStage::PacketCapture, HoldAroundFork<LoaderMutex>());

// Needs no lock while the caller holds a reference.
const PcapTable& Pcap() {
    return *TheLoader().table;
}

bool BindPCAPEntryPoints(std::optional<PcapTable>& table) {
    int error = 0;
    for (const char* name : kLibraryNames) {
        try {
            if (!table) table.emplace(name);
        } catch (const std::runtime_error&) {
            error = errno;
        }
    }
    ApiLog("LoadPCAP", LogKind::Message, "LoadLibraryW called");
    if (!table) ApiLog("LoadPCAP hPCAPDLL == NULL", LogKind::Message, Format("Error = %d", error));
    return table.has_value();
}

}  // namespace

bool LoadPCAP() {
    Loader& loader = TheLoader();
    const std::lock_guard lock(loader.mutex);
    if (!loader.table && !BindPCAPEntryPoints(loader.table)) return false;
    ++loader.references;
    return true;
}

void FreePCAP() {
    Loader& loader = TheLoader();
    const std::lock_guard lock(loader.mutex);
    if (loader.references > 0 && --loader.references == 0) loader.table.reset();
}

bool IsPcapLoaded() {
    Loader& loader = TheLoader();
    const std::lock_guard lock(loader.mutex);
    return loader.table.has_value();
}

std::optional<std::vector<CaptureDevice>> ListCaptureDevices() {
    const PcapReference library;
    char error[PCAP_ERRBUF_SIZE];
    pcap_if_t* first = nullptr;
    if (!library || Pcap().findalldevs(&first, error) != 0) return std::nullopt;
    const std::unique_ptr<pcap_if_t, decltype(&pcap_freealldevs)> owner(first, Pcap().freealldevs);

    std::vector<CaptureDevice> devices;
    for (const pcap_if_t* device = first; device; device = device->next) {
        devices.push_back({device->name, device->description ? device->description : ""});
    }
    return devices;
}

std::unique_ptr<CaptureHandle> CaptureHandle::Open(const std::string& name, const CaptureOptions& options) {
    std::unique_ptr<CaptureHandle> capture(new CaptureHandle);
    if (!capture->library_) return nullptr;
    char error[PCAP_ERRBUF_SIZE];
    capture->handle_ = Pcap().create(name.c_str(), error);
    if (!capture->handle_ || !capture->Activate(options)) return nullptr;
    return capture;
}

bool CaptureHandle::Activate(const CaptureOptions& options) {
    const PcapTable& call = Pcap();
    // These fail only on a handle that is already active.
    call.set_snaplen(handle_, static_cast<int>(options.snapshot_length));
    call.set_buffer_size(handle_, static_cast<int>(options.buffer_size));
    call.set_promisc(handle_, 1);
    call.set_timeout(handle_, kReadTimeoutMs);
    call.set_immediate_mode(handle_, 1);
    // A positive result is a warning.
    if (call.activate(handle_) < 0 || call.datalink(handle_) != DLT_EN10MB) return false;
    if (options.incoming_only && call.setdirection(handle_, PCAP_D_IN) != 0) return false;

    // The library leaves its socket open to the host's child processes.
    const int socket = call.get_selectable_fd(handle_);
    fcntl(socket, F_SETFD, FD_CLOEXEC);
    descriptor_.Reset(fcntl(socket, F_DUPFD_CLOEXEC, 0));
    return descriptor_ && SetNonBlocking(true);
}

CaptureHandle::~CaptureHandle() {
    if (handle_) Pcap().close(handle_);
}

CaptureHandle::FilterOutcome CaptureHandle::SetFilter(const std::string& expression) {
    const std::lock_guard lock(mutex_);
    bpf_program program{};
    if (Pcap().compile(handle_, &program, expression.c_str(), 0, PCAP_NETMASK_UNKNOWN) != 0) {
        return FilterOutcome::NotCompiled;
    }
    const bool installed = Pcap().setfilter(handle_, &program) == 0;
    Pcap().freecode(&program);
    return installed ? FilterOutcome::Installed : FilterOutcome::NotInstalled;
}

std::string CaptureHandle::ErrorText() {
    const std::lock_guard lock(mutex_);
    return Pcap().geterr(handle_);
}

bool CaptureHandle::SetNonBlocking(bool on) {
    const std::lock_guard lock(mutex_);
    char error[PCAP_ERRBUF_SIZE];
    Pcap().setnonblock(handle_, on, error);
    return (Pcap().getnonblock(handle_, error) > 0) == on;
}

CaptureHandle::Outcome CaptureHandle::Next(CapturedFrame& frame) {
    const std::lock_guard lock(mutex_);
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    const int result = Pcap().next_ex(handle_, &header, &bytes);
    if (result <= 0) return result == 0 ? Outcome::Empty : Outcome::Failed;
    frame = {.bytes = {bytes, header->caplen},
             .time = std::chrono::seconds(header->ts.tv_sec) + std::chrono::microseconds(header->ts.tv_usec)};
    return Outcome::Frame;
}

int CaptureHandle::SendOnce(ByteView frame) {
    const std::lock_guard lock(mutex_);
    errno = 0;
    if (Pcap().sendpacket(handle_, frame.data(), static_cast<int>(frame.size())) == 0) return 0;
    return errno != 0 ? errno : EIO;
}

bool CaptureHandle::Send(ByteView frame) {
    int error = 0;
    const auto settled = [&] {
        error = SendOnce(frame);
        return error != EAGAIN && error != ENOBUFS;
    };
    if (!settled()) PollUntil(kSendPatience, 200us, settled);
    return error == 0;
}

uint32_t CaptureHandle::ReceivedFrameCount() {
    const std::lock_guard lock(mutex_);
    pcap_stat statistics{};
    return Pcap().stats(handle_, &statistics) == 0 ? statistics.ps_recv : 0;
}

std::optional<CaptureHandle::Counts> CaptureHandle::GetCounts() {
    const std::lock_guard lock(mutex_);
    pcap_stat statistics{};
    if (Pcap().stats(handle_, &statistics) != 0) return std::nullopt;
    return Counts{.received = statistics.ps_recv, .dropped = statistics.ps_drop};
}

}  // namespace vyrdax::os
