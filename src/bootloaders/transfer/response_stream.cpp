#include "bootloaders/transfer/response_stream.h"

namespace vyrdax {

std::optional<Bytes> ResponseStream::ExtractFrame(ResponseKind wanted) {
    constexpr size_t kShortestResponse = 10;
    std::optional<Bytes> found;
    ByteView rest = pending_;
    while (!found && rest.size() >= kShortestResponse) {
        ByteReader frame(rest);
        const bool starts = frame.U8() == kFrameStart && frame.U8() == kResponseHeader;
        const size_t size = frame.U16Le().value_or(0);
        if (!starts || size < kResponseHeaderSize) {
            rest = rest.subspan(1);
            continue;
        }
        const ResponseKind kind{frame.U16Le().value_or(0)};
        const auto payload = frame.Take(size - kResponseHeaderSize);
        if (!payload) break;
        rest = frame.Rest();
        const ByteView kept = payload->first(std::min(payload->size(), kMaxPayload));
        if (kind == wanted) found.emplace(kept.begin(), kept.end());
    }
    pending_.erase(pending_.begin(), pending_.end() - std::ssize(rest));
    return found;
}

}  // namespace vyrdax
